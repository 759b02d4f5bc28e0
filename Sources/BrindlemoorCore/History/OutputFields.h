#pragma once
// Small byte helpers the history output parsers share: splitting at separators and reading the
// seconds git prints for dates.

#include <QByteArrayView>
#include <QDateTime>
#include <QList>

namespace brindlemoor::OutputFields {

// Every piece between separators, empty ones included.
[[nodiscard]] inline QList<QByteArrayView> splitKeepingEmpty(QByteArrayView bytes, char separator)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf(separator, start);
        if (end < 0) {
            parts.append(bytes.sliced(start));
            return parts;
        }
        parts.append(bytes.sliced(start, end - start));
        start = end + 1;
    }
}

// Seconds since 1970 as git prints them (fractions allowed); 0 when the text is no number.
[[nodiscard]] QDateTime dateFromSeconds(QByteArrayView text);

} // namespace brindlemoor::OutputFields
