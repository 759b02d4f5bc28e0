#pragma once
// What the keyboard alone reaches in a window: the widgets Tab or Shift+Tab gives the focus to, and
// what is wrong with that walk (a trap, a hidden control that takes the focus, no way back).

#include <QList>
#include <QStringList>

#include <functional>

class QWidget;

namespace brindlemoor::test {

// The widgets Tab (or Shift+Tab) gives the focus to, from `start` until the focus comes back to it
// or `limit` presses have been made; `onFocus` sees each of them while it has the focus.
[[nodiscard]] QList<QWidget *> tabWalk(QWidget *start, bool backwards, int limit = 300,
                                       const std::function<void(QWidget *)> &onFocus = {});

// "ClassName objectName", or "nothing".
[[nodiscard]] QString describeFocus(const QWidget *widget);

// What is wrong with a walk from `start`, one line each: a press that left the focus where it was,
// a control that took the focus while hidden, without size or without a name a reader says, a walk
// that never came back.
[[nodiscard]] QStringList focusWalkFaults(QWidget *start, bool backwards);

// Walks forward and back from `start` and answers both walks' faults.
[[nodiscard]] QStringList focusChainFaults(QWidget *start);

} // namespace brindlemoor::test
