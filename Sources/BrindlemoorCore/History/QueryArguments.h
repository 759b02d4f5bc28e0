#pragma once
// Shared pieces of the history queries: the settings of their background git reads and the small
// byte helpers their parsers use.

#include "Concurrency/CancellationToken.h"
#include "Git/GitRunner.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

namespace brindlemoor::queryarguments {

// Read-only, literal pathspecs, kept out of the transcript, automatic timeout, no cap.
[[nodiscard]] inline GitRunOptions readOptions(bool allowFailure, const CancellationToken &token)
{
    GitRunOptions options;
    options.readOnly = true;
    options.literalPathspecs = true;
    options.allowFailure = allowFailure;
    options.logToTranscript = false;
    options.token = token;
    return options;
}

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

} // namespace brindlemoor::queryarguments
