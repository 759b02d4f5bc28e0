/*
 * Path and text helpers without shared state; apart from symlink resolution, entryExists and the
 * run passed to probeOrNothing, they work on their arguments alone. Containment and parent lookups
 * are purely textual, so callers who need links followed pass both paths through resolvedPath
 * first.
 */
#include "Safety/PathsAndTexts.h"

#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Text/LineBreaks.h"

#include <QStringDecoder>

#include "Concurrency/CancellationToken.h"

#include <sys/stat.h>

namespace brindlemoor::PathsAndTexts {

QString resolvedPath(const QString &path)
{
    return resolvingExistingSymlinks(standardizedPath(path));
}

bool isPathInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The added slash keeps "/repo2/x" from counting as inside "/repo"; a folder of "/" already
    // ends in one and must not become "//".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// A break at the very end opens no further line: "a\r\n\nb\n" gives "a", "" and "b", and an empty
// text gives no lines.
QStringList allLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

// Comparing code points differs from comparing UTF-16 units: U+10000 sorts after U+FFFD here,
// though its first surrogate is the smaller unit.
int compareCanonically(const QString &left, const QString &right)
{
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless: an incomplete sequence at the end is an error, not a state kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString lenientUtf8(QByteArrayView bytes)
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless).decode(bytes);
}

// Trailing slashes are dropped first, so "/a/b/" gives "b"; "/" alone gives an empty text.
QString lastPathComponent(const QString &path)
{
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(QLatin1Char('/')))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? view : view.mid(slash + 1)).toString();
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without any slash also gives "/", so a loop that climbs by this function ends there.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool entryExists(const QString &path)
{
    struct stat status {};
    return ::lstat(encodePathBytes(path).constData(), &status) == 0;
}

std::optional<GitCommandResult> probeOrNothing(const std::function<GitCommandResult()> &run)
{
    try {
        return run();
    } catch (const CancelledError &) {
        // This clause stands before the general one so that a cancellation is not mistaken for a
        // probe without an answer.
        throw;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace brindlemoor::PathsAndTexts
