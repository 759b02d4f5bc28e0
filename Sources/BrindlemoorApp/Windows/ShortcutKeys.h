#pragma once
// A stored key combination as a Qt key sequence: `command` is Ctrl, `option` Alt, `control` Meta.

#include "Preferences/KeyboardShortcuts.h"

#include <QKeySequence>

namespace brindlemoor {

// Empty for an unbound combination.
[[nodiscard]] QKeySequence keySequence(const KeyCombo &combo);

} // namespace brindlemoor
