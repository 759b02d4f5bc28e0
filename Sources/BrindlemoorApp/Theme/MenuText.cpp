/*
 * Escapes ampersands so menus show them instead of marking shortcuts, and puts names in quotes.
 */
#include "Theme/MenuText.h"

namespace brindlemoor {

QString menuTitle(const QString &text)
{
    QString title = text;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString quotedName(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace brindlemoor
