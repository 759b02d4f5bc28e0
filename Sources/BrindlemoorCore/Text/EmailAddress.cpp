/*
 * Rejects an address at the first failed check, ignoring surrounding whitespace throughout; the
 * local part only has to be non-empty and free of the forbidden characters.
 */
#include "Text/EmailAddress.h"

#include <QStringList>

namespace brindlemoor {

bool isPlausibleEmailAddress(const QString &address)
{
    constexpr qsizetype maximumLength = 254;
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maximumLength)
        return false;
    static const QString forbidden = QStringLiteral("<>\"(),;:[]\\");
    for (const QChar c : trimmed) {
        if (c.isSpace() || forbidden.contains(c))
            return false;
    }
    const QStringList parts = trimmed.split(QLatin1Char('@'));
    if (parts.size() != 2 || parts[0].isEmpty())
        return false;
    const QStringList labels = parts[1].split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (label.isEmpty())
            return false;
    }
    return labels.last().size() >= 2;
}

} // namespace brindlemoor
