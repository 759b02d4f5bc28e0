#include "Theme/MenuText.h"

namespace brindlemoor {

QString menuTitle(const QString &text)
{
    QString title = text;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace brindlemoor
