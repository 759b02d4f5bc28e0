#include "History/Blame.h"

#include "Diff/DiffParser.h"
#include "History/OutputFields.h"
#include "Platform/PathBytes.h"

#include <QByteArrayView>

#include <algorithm>

namespace brindlemoor {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isCommitId(QByteArrayView text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

std::optional<qint64> decimal(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QByteArrayView withoutTrailingCarriageReturn(QByteArrayView line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// File names arrive as bytes that need not be UTF-8; git quotes the ones with special characters.
QString pathValue(QByteArrayView value)
{
    QString path = decodePathBytes(value);
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = DiffParser::unquoteGitCPath(path);
    return path;
}

struct GroupHeader {
    QString oid;
    qint64 originalLine = 0;
    qint64 finalLine = 0;
};

std::optional<GroupHeader> parseGroupHeader(QByteArrayView line)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (i > start)
                parts.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    if (!isCommitId(parts[0]))
        return std::nullopt;
    const auto original = decimal(parts[1]);
    const auto final = decimal(parts[2]);
    if (!original || !final || (parts.size() == 4 && !decimal(parts[3])))
        return std::nullopt;
    return GroupHeader{QString::fromLatin1(parts[0]), *original, *final};
}

} // namespace

bool BlameCommitInfo::isUncommitted() const
{
    return std::all_of(oid.begin(), oid.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

std::optional<BlameCommitInfo> BlameDocument::commit(const BlameLine &line) const
{
    const auto found = commits.constFind(line.oid);
    if (found == commits.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<std::pair<QDateTime, QDateTime>> BlameDocument::dateRange() const
{
    std::optional<std::pair<QDateTime, QDateTime>> range;
    for (const BlameCommitInfo &info : commits) {
        if (info.isUncommitted())
            continue;
        if (!range) {
            range.emplace(info.authorDate, info.authorDate);
            continue;
        }
        range->first = std::min(range->first, info.authorDate);
        range->second = std::max(range->second, info.authorDate);
    }
    return range;
}

double BlameDocument::heat(const BlameLine &line) const
{
    const auto found = commits.constFind(line.oid);
    if (found == commits.constEnd())
        return 0;
    if (found->isUncommitted())
        return 1;
    const auto range = dateRange();
    if (!range)
        return 1;
    const double span = static_cast<double>(range->first.msecsTo(range->second)) / 1000.0;
    if (span <= 0)
        return 1;
    return static_cast<double>(range->first.msecsTo(found->authorDate)) / 1000.0 / span;
}

BlameDocument BlameParser::parse(const QByteArray &porcelain, const QString &path,
                                 const std::optional<QString> &revision)
{
    BlameDocument document{path, revision, {}, {}};
    std::optional<QString> currentOID;
    qint64 originalLine = 0;
    qint64 finalLine = 0;
    std::optional<QString> pendingFilename;
    std::optional<QString> lastContentOID;

    const QByteArrayView all(porcelain);
    qsizetype start = 0;
    // Split at LF only: a lone CR belongs to the line's content.
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;

        if (line.startsWith('\t')) {
            if (!currentOID)
                continue;
            const auto entry = document.commits.find(*currentOID);
            if (pendingFilename && entry != document.commits.end())
                entry->filename = *pendingFilename;
            QString originalPath = pendingFilename                          ? *pendingFilename
                                   : entry != document.commits.end() ? entry->filename
                                                                          : path;
            const bool startsGroup = !lastContentOID || *lastContentOID != *currentOID;
            document.lines.append(BlameLine{*currentOID, originalLine, finalLine, std::move(originalPath),
                                            QString::fromUtf8(withoutTrailingCarriageReturn(line.sliced(1))),
                                            startsGroup});
            lastContentOID = currentOID;
            currentOID.reset();
            pendingFilename.reset();
            continue;
        }

        const QByteArrayView text = withoutTrailingCarriageReturn(line);
        if (const auto header = parseGroupHeader(text)) {
            currentOID = header->oid;
            originalLine = header->originalLine;
            finalLine = header->finalLine;
            pendingFilename.reset();
            if (!document.commits.contains(header->oid)) {
                BlameCommitInfo info;
                info.oid = header->oid;
                info.authorDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
                info.filename = path;
                document.commits.insert(header->oid, info);
            }
            continue;
        }

        if (!currentOID)
            continue;
        const qsizetype space = text.indexOf(' ');
        const QByteArrayView key = space < 0 ? text : text.first(space);
        const QByteArrayView value = space < 0 ? QByteArrayView() : text.sliced(space + 1);
        const auto entry = document.commits.find(*currentOID);
        if (entry == document.commits.end())
            continue;
        if (key == "author") {
            entry->authorName = QString::fromUtf8(value);
        } else if (key == "author-mail") {
            QByteArrayView mail = value;
            if (mail.size() >= 2 && mail.startsWith('<') && mail.endsWith('>'))
                mail = mail.sliced(1, mail.size() - 2);
            entry->authorEmail = QString::fromUtf8(mail);
        } else if (key == "author-time") {
            entry->authorDate = OutputFields::dateFromSeconds(value);
        } else if (key == "summary") {
            entry->summary = QString::fromUtf8(value);
        } else if (key == "boundary") {
            entry->isBoundary = true;
        } else if (key == "filename") {
            pendingFilename = pathValue(value);
        } else if (key == "previous") {
            QList<QByteArrayView> parts;
            const qsizetype split = value.indexOf(' ');
            for (const QByteArrayView part :
                 {split < 0 ? value : value.first(split), split < 0 ? QByteArrayView() : value.sliced(split + 1)}) {
                if (!part.isEmpty())
                    parts.append(part);
            }
            entry->previousOID = parts.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(parts[0]));
            entry->previousFilename =
                parts.size() < 2 ? std::nullopt : std::optional<QString>(pathValue(parts[1]));
        }
    }
    return document;
}

} // namespace brindlemoor
