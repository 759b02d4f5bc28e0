#include "History/OutputFields.h"

#include <QString>

#include <cmath>

namespace brindlemoor::OutputFields {

QDateTime dateFromSeconds(QByteArrayView text)
{
    bool ok = false;
    double seconds = QString::fromUtf8(text).trimmed().toDouble(&ok);
    // "inf", "nan" and values beyond any date read as no number.
    if (!ok || !std::isfinite(seconds) || std::abs(seconds) > 1e13)
        seconds = 0;
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0), Qt::UTC);
}

} // namespace brindlemoor::OutputFields
