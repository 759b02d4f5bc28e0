/*
 * Turns the text and bytes that git commands print into typed values, and checks or escapes text
 * that is to be passed to git. NUL-separated output is split on raw bytes first and decoded piece
 * by piece, while line-based output goes through splitLines. Records that are cut short or
 * malformed are mostly skipped, but commit metadata with too few fields throws. Name-status output
 * has to be parsed before numstat output, because its map supplies the status letters and old
 * paths. The remaining helpers order names and word byte counts for display.
 */
#include "Git/GitOutputParsers.h"

#include "Git/GitCommandResult.h"
#include "Git/GitTranscript.h"
#include "Platform/PathBytes.h"
#include "Text/LineBreaks.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindlemoor::GitOutputParsers {

namespace {

QString utf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

// The pieces are views into text, which must outlive them. The last allowed piece takes the whole
// rest, separators included: "a\t\tb\tc" with a limit of 2 gives "a" and "b\tc". A limit of 0 or
// less never matches the size test, so it sets no limit.
QList<QStringView> splitDroppingEmpty(QStringView text, QChar separator, qsizetype maxPieces)
{
    QList<QStringView> pieces;
    qsizetype position = 0;
    while (position < text.size()) {
        while (position < text.size() && text[position] == separator)
            ++position;
        if (position >= text.size())
            break;
        if (pieces.size() == maxPieces - 1) {
            pieces.append(text.sliced(position));
            break;
        }
        qsizetype end = text.indexOf(separator, position);
        if (end < 0)
            end = text.size();
        pieces.append(text.sliced(position, end - position));
        position = end;
    }
    return pieces;
}


QStringList splitNullTerminated(QByteArrayView bytes)
{
    QStringList pieces;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        // A last piece without its closing NUL is still kept. Empty pieces are dropped, so this
        // does not suit output in which an empty field holds a position.
        if (end < 0)
            end = bytes.size();
        if (end > start)
            pieces.append(decodePathBytes(bytes.sliced(start, end - start)));
        start = end + 1;
    }
    return pieces;
}

// Keyed by the new path, which is how parseNumstatZ looks entries up. The tokens "R100", "a.txt",
// "b.txt" give "b.txt" with status "R" and old path "a.txt"; left(1) drops the similarity score.
NameStatusMap parseNameStatusZ(QByteArrayView bytes)
{
    const QStringList tokens = splitNullTerminated(bytes);
    NameStatusMap map;
    qsizetype i = 0;
    while (i < tokens.size()) {
        const QString status = tokens[i].left(1);
        if (status == QLatin1String("R") || status == QLatin1String("C")) {
            // Renames and copies take three tokens, other records two. A record cut off at the end
            // stops the parse and keeps what was read before it.
            if (i + 2 >= tokens.size())
                break;
            map.insert(tokens[i + 2], NameStatusEntry{status, tokens[i + 1]});
            i += 3;
        } else {
            if (i + 1 >= tokens.size())
                break;
            map.insert(tokens[i + 1], NameStatusEntry{status, std::nullopt});
            i += 2;
        }
    }
    return map;
}

QList<CommitFileStat> parseNumstatZ(QByteArrayView bytes, const NameStatusMap &statusMap)
{
    const QStringList tokens = splitNullTerminated(bytes);
    QList<CommitFileStat> files;
    qsizetype i = 0;
    while (i < tokens.size()) {
        // The path is everything after the second tab: a file name may hold tabs itself.
        const QString &token = tokens[i];
        ++i;
        const qsizetype firstTab = token.indexOf(QLatin1Char('\t'));
        const qsizetype secondTab = firstTab < 0 ? -1 : token.indexOf(QLatin1Char('\t'), firstTab + 1);
        if (secondTab < 0)
            continue;
        const QStringList fields{token.left(firstTab), token.mid(firstTab + 1, secondTab - firstTab - 1),
                                 token.mid(secondTab + 1)};
        CommitFileStat file;
        // Git prints "-" for both counts of a binary file. parseDecimal finds no digits in it, so
        // the counts become 0 and this flag is what tells the file from an unchanged one.
        file.isBinary = fields[0] == QLatin1String("-") || fields[1] == QLatin1String("-");
        file.additions = parseDecimal(fields[0]).value_or(0);
        file.deletions = parseDecimal(fields[1]).value_or(0);
        std::optional<QString> numstatOldPath;
        // A rename leaves the third field empty and puts the old and new paths in the next two
        // tokens. "3\t1\t", "a.txt", "b.txt" gives 3 additions, 1 deletion and the path "b.txt".
        // The index has already moved past the counts, so it points at the old path here.
        if (!fields[2].isEmpty() || i + 1 >= tokens.size()) {
            file.path = fields[2];
        } else {
            numstatOldPath = tokens[i];
            file.path = tokens[i + 1];
            i += 2;
        }
        const auto entry = statusMap.constFind(file.path);
        // A path the map does not know counts as modified. The old path from numstat itself goes
        // before the one in the map.
        file.status = entry != statusMap.constEnd() ? entry->status : QStringLiteral("M");
        if (numstatOldPath)
            file.oldPath = numstatOldPath;
        else if (entry != statusMap.constEnd())
            file.oldPath = entry->oldPath;
        files.append(file);
    }
    return files;
}

// A ref that starts with "-" would be read by git as an option. Callers must use the returned
// text, not their own, because the check is made on the trimmed form. The error quotes the value
// untrimmed, as it was given.
QString validateOptionSafeRef(const QString &value, const QString &label)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')))
        throw GitError::invalidBranchName(QStringLiteral("Invalid %1: '%2'.").arg(label, value));
    return trimmed;
}

// Returns the first problem found as a sentence for the user, or nothing when the name passes. The
// order picks the more telling message: ".." alone is caught by the second test, before the
// general one for names that hold "..".
std::optional<QString> branchNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Enter a branch name.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\u201C") + name + QStringLiteral("\u201D is not a branch name.");
    if (name.startsWith(QLatin1Char('-')))
        return QStringLiteral("A branch name cannot start with \u201C-\u201D.");
    if (name == QLatin1String("HEAD") || name == QLatin1String("@"))
        return QStringLiteral("\u201C") + name + QStringLiteral("\u201D is reserved by Git.");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("A branch name cannot hold control characters.");
        if (c == u' ')
            return QStringLiteral("A branch name cannot hold spaces.");
        if (QStringView(u"~^:?*[\\").contains(c))
            return QStringLiteral("A branch name cannot hold \u201C") + c + QStringLiteral("\u201D.");
    }
    if (name.startsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String("//")))
        return QStringLiteral("A branch name cannot start or end with \u201C/\u201D or hold \u201C//\u201D.");
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("A branch name cannot hold \u201C..\u201D.");
    if (name.contains(QLatin1String("@{")))
        return QStringLiteral("A branch name cannot hold \u201C@{\u201D.");
    if (name.endsWith(QLatin1Char('.')))
        return QStringLiteral("A branch name cannot end with \u201C.\u201D.");
    // The slash tests above leave no empty parts. Each part is checked by itself, so
    // "topic/.draft" and "a.lock/b" are refused although the name as a whole starts and ends well.
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.startsWith(QLatin1Char('.')))
            return QStringLiteral("No part of a branch name can start with \u201C.\u201D.");
        if (part.endsWith(QLatin1String(".lock")))
            return QStringLiteral("No part of a branch name can end with \u201C.lock\u201D.");
    }
    return std::nullopt;
}

// Takes an optional sign and then ASCII digits alone, to the end of the text. Blanks, other
// characters, a lone sign and values out of range give nothing, not a partial number.
std::optional<qint64> parseDecimal(QStringView text)
{
    qsizetype position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        negative = text[position] == u'-';
        ++position;
    }
    if (position >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // digit 7 still fits and gives the largest qint64, while an 8 is refused. The smallest
        // qint64 is refused as well, because the sign is applied at the end.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Fractions are kept to the millisecond, so "1.5" gives 1500 ms after the epoch. Text that is not
// a finite number, or has blanks around it, gives the epoch itself, so callers always get a valid
// date for it.
QDateTime dateFromUnixSeconds(QStringView text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || text.trimmed().size() != text.size())
        return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a break is added too. "\r\n" makes an
    // empty line between its two characters, which is dropped like other empty lines: "a\r\n\nb"
    // gives "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
            if (i > start)
                lines.append(text.sliced(start, i - start).toString());
            start = i + 1;
        }
    }
    return lines;
}

QList<RemoteInfo> parseRemoteList(QStringView text)
{
    struct Urls {
        std::optional<QString> fetch;
        std::optional<QString> push;
    };
    // The hash has no fixed order, so the names are listed separately in the order git printed
    // them.
    QStringList names;
    QHash<QString, Urls> urls;
    for (const QString &line : splitLines(text)) {
        const QList<QStringView> pieces = splitDroppingEmpty(line, QLatin1Char('\t'), 2);
        if (pieces.size() != 2)
            continue;
        const QString name = pieces[0].toString();
        if (!urls.contains(name))
            names.append(name);
        Urls &entry = urls[name];
        const QStringView url = pieces[1];
        // The suffix is cut off by length, 8 characters for " (fetch)" and 7 for " (push)". Both
        // lines of a remote fill the same entry.
        if (url.endsWith(QLatin1StringView(" (fetch)")))
            entry.fetch = url.chopped(8).toString();
        else if (url.endsWith(QLatin1StringView(" (push)")))
            entry.push = url.chopped(7).toString();
    }
    QList<RemoteInfo> remotes;
    for (const QString &name : names) {
        const Urls &entry = urls[name];
        const QString fetch = entry.fetch.value_or(QString());
        // Without a push line the fetch URL serves for both. User names and passwords in the URLs
        // are redacted before they reach the result.
        const QString push = entry.push.value_or(fetch);
        remotes.append(RemoteInfo{name, GitTranscriptEntry::redactCredentials(fetch),
                                  GitTranscriptEntry::redactCredentials(push)});
    }
    return remotes;
}

QList<SubmoduleInfo> parseSubmoduleStatus(QStringView text)
{
    QList<SubmoduleInfo> submodules;
    for (const QString &line : splitLines(text)) {
        // A state character, a 40-digit object id and a space make 42 characters, so a shorter or
        // equal line has no path. The id's end is searched for below, so longer ids work as well.
        if (line.size() <= 42)
            continue;
        const QChar prefix = line[0];
        const QStringView rest = QStringView(line).sliced(1);
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        QStringView path = rest.sliced(space + 1);
        // Cuts off the description git adds, so "libs/a (v1.0)" becomes "libs/a". The last " (" is
        // used because the path may hold one too.
        const qsizetype describe = path.lastIndexOf(QLatin1StringView(" ("));
        if (describe >= 0)
            path = path.first(describe);
        submodules.append(SubmoduleInfo{rest.first(space).toString(), path.toString(), prefix});
    }
    return submodules;
}

// Expects twelve fields that each end in a NUL, then the body, in the order read below; the git
// format string must match it. The oid parameter is used for the error text alone, as the result
// takes its id from the output.
CommitDetail parseCommitMetadata(QByteArrayView bytes, const QString &oid)
{
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    while (fields.size() < 12) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            break;
        // Empty fields are kept, unlike in splitNullTerminated: a root commit has no parents, and
        // dropping that field would shift all later ones. The views point into bytes, so nothing
        // is copied until decoding.
        fields.append(bytes.sliced(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 12)
        throw GitError::invalidPatch(QStringLiteral("Unable to parse commit metadata for ") + oid);
    fields.append(bytes.sliced(start)); // the body, which may hold anything

    CommitDetail detail;
    detail.oid = utf8(fields[0]);
    detail.shortOID = utf8(fields[1]);
    detail.parentOIDs = utf8(fields[2]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    detail.treeOID = utf8(fields[3]);
    detail.authorName = utf8(fields[4]);
    detail.authorEmail = utf8(fields[5]);
    detail.authorDate = dateFromUnixSeconds(utf8(fields[6]));
    detail.committerName = utf8(fields[7]);
    detail.committerEmail = utf8(fields[8]);
    detail.committerDate = dateFromUnixSeconds(utf8(fields[9]));
    const QString decorations = utf8(fields[10]);
    for (const QStringView piece : QStringView(decorations).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringView trimmed = trimBlanks(piece);
        if (!trimmed.isEmpty())
            detail.decorations.append(trimmed.toString());
    }
    detail.subject = utf8(fields[11]);
    detail.body = utf8(fields[12]).trimmed();
    return detail;
}

// Digits compare by value, so "file2" comes before "file10". Names that differ only in case
// compare as 0, which means a result of 0 does not prove that they are the same.
int compareNamesNaturally(const QString &left, const QString &right)
{
    // A collator sets itself up on its first comparison and may not be shared between threads, which
    // sort tree listings and hooks at once: each thread has its own. The C locale has no numeric
    // collation; English gives the same traits there.
    static thread_local const QCollator collator = [] {
        QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator made(locale);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(left, right);
}

QList<GitTreeEntry> parseTreeListing(QByteArrayView bytes, const QString &subpath)
{
    QList<GitTreeEntry> entries;
    for (const QString &item : splitNullTerminated(bytes)) {
        const qsizetype tab = item.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        // Git pads the size column with spaces, and skipping empty parts keeps the four columns at
        // fixed indexes. Only the first tab ends the header, so a name may hold tabs.
        const QStringList header = item.left(tab).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (header.size() < 4)
            continue;
        GitTreeEntry entry;
        entry.mode = header[0];
        entry.type = header[1];
        entry.oid = header[2];
        // Directories have "-" in the size column, which leaves the size absent instead of 0.
        entry.size = parseDecimal(header[3]);
        entry.name = item.mid(tab + 1);
        entry.path = subpath.isEmpty() ? entry.name : subpath + QLatin1Char('/') + entry.name;
        entries.append(entry);
    }
    // Directories come first, then names in natural order. The sort is stable, so names that
    // compare equal, such as "A" and "a", stay in git's order.
    std::stable_sort(entries.begin(), entries.end(), [](const GitTreeEntry &a, const GitTreeEntry &b) {
        if (a.isDirectory() != b.isDirectory())
            return a.isDirectory();
        return compareNamesNaturally(a.name, b.name) < 0;
    });
    return entries;
}

QString escapeExtendedRegex(QStringView literal)
{
    static const QString special = QStringLiteral(".[]{}()*+?^$|\\");
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        // The input is read once and the result is built apart, so added backslashes are not
        // escaped again: "a.b" becomes "a\.b".
        if (special.contains(c))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

QString formatByteCount(qint64 bytes)
{
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    const double value = static_cast<double>(bytes);
    // The limits sit where rounding would give 1000 of a unit. 999,499 bytes are "999 KB", but
    // 999,500 would round to "1000 KB" and so become "1.0 MB". With one decimal, megabytes reach
    // that point at 999,950,000, which is shown as "1.00 GB".
    if (value < 999'500.0)
        return QStringLiteral("%1 KB").arg(std::llround(value / 1e3));
    if (value < 999'950'000.0)
        return QStringLiteral("%1 MB").arg(value / 1e6, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(value / 1e9, 0, 'f', 2);
}

} // namespace brindlemoor::GitOutputParsers
