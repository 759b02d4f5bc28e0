#pragma once
// What a screen reader finds under a widget: the controls it would announce without a name, and the
// cells of item views that read as showing or focused when they are not.

#include <QString>
#include <QStringList>

class QWidget;

namespace brindlemoor::test {

// Every shown control under `root` (buttons, fields, scroll bars, lists, tables, tabs) whose
// accessible name is empty or a bare number, and every table header so named (a hidden header still
// names its cells); one line per control with its path through the tree.
[[nodiscard]] QStringList unnamedControls(QWidget &root);

// The item views under `root` (itself included) and, for each, the first cells a reader finds; a
// fault line for each cell that reads as showing while its view is off the screen, or as focused
// while its view has not the focus.
struct ItemViewWalk {
    int hiddenViews = 0; // views off the screen whose cells were asked
    int shownViews = 0;
    QStringList faults;
};
[[nodiscard]] ItemViewWalk walkItemViews(QWidget &root);

// Everything a reader finds under `root`: a fault line for each object that reads as showing inside
// one that does not, and for each that reads as focused but is neither the focus widget nor the part
// of it that has the focus.
[[nodiscard]] QStringList readerStateFaults(QWidget &root);

// Whether a reader finds an object named `name` under `root` among the ones it reads as showing.
[[nodiscard]] bool readerFindsShown(QWidget &root, const QString &name);

} // namespace brindlemoor::test
