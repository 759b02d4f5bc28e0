#pragma once
// What a screen reader finds under a widget: the controls it would announce without a name.

#include <QStringList>

class QWidget;

namespace brindlemoor::test {

// Every shown control under `root` (buttons, fields, scroll bars, lists, tables, tabs) whose
// accessible name is empty or a bare number, and every table header so named (a hidden header still
// names its cells); one line per control with its path through the tree.
[[nodiscard]] QStringList unnamedControls(QWidget &root);

} // namespace brindlemoor::test
