/*
 * Turns a stored key combination into a Qt key sequence by way of its portable text form.
 */
#include "Windows/ShortcutKeys.h"

#include <QStringList>

namespace brindlemoor {

QKeySequence keySequence(const KeyCombo &combo)
{
    if (combo.isEmpty())
        return {};
    // Modifiers come first and the key last: command, shift and "+" give "Ctrl+Shift+Plus".
    QStringList parts;
    if (combo.command)
        parts << QStringLiteral("Ctrl");
    if (combo.option)
        parts << QStringLiteral("Alt");
    if (combo.control)
        parts << QStringLiteral("Meta");
    if (combo.shift)
        parts << QStringLiteral("Shift");
    // "+" would read as a separator; Qt spells that key out.
    parts << (combo.key == QStringLiteral("+") ? QStringLiteral("Plus") : prettyKey(combo.key));
    return QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

} // namespace brindlemoor
