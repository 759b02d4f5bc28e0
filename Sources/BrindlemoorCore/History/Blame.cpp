/*
 * Turns the bytes of git's blame porcelain into a BlameDocument and answers date and heat
 * questions about it. append() cuts the bytes at line feeds and hands each line to
 * State::takeLine(). There a group header selects the current commit, the key lines after it fill
 * that commit in, and a line starting with a tab emits one BlameLine. finish() takes a last line
 * that has no line feed, then moves lines and commits into the document, so it comes after the
 * last append().
 */
#include "History/Blame.h"

#include "Diff/DiffParser.h"
#include "History/OutputFields.h"
#include "Platform/PathBytes.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brindlemoor {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isCommitId(QByteArrayView text)
{
    // The hex lengths of a SHA-1 and a SHA-256 id; abbreviated ids are refused.
    if (text.size() != 40 && text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

std::optional<qint64> decimal(QByteArrayView text)
{
    // Plain digits, as git prints them, without the general conversion's cost.
    if (!text.isEmpty() && text.size() <= 18) {
        // Eighteen digits give at most 10^18 - 1, below the qint64 limit of about 9.2 * 10^18, so
        // this loop needs no overflow check.
        qint64 value = 0;
        bool digits = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (digits)
            return value;
    }
    // Empty, longer or not purely numeric text ends up here; a value that does not fit qint64
    // clears ok and gives nullopt.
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
    // The length check keeps a name that is a single quote character from counting as both the
    // opening and the closing quote.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = DiffParser::unquoteGitCPath(path);
    return path;
}

struct GroupHeader {
    // A view into the parsed line, valid only as long as that line's bytes; commitOf() copies it
    // when the commit is new.
    QByteArrayView oid;
    qint64 originalLine = 0;
    qint64 finalLine = 0;
};

// "<id> <original> <final> [<count>]", the fields split by runs of spaces.
std::optional<GroupHeader> parseGroupHeader(QByteArrayView line)
{
    std::array<QByteArrayView, 4> parts;
    int count = 0;
    qsizetype start = 0;
    // Runs one step past the end so the last field is closed without a trailing space; the size
    // test comes first and keeps line[i] in range.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (i > start) {
                if (count == int(parts.size()))
                    return std::nullopt;
                parts[count++] = line.sliced(start, i - start);
            }
            start = i + 1;
        }
    }
    if (count != 3 && count != 4)
        return std::nullopt;
    if (!isCommitId(parts[0]))
        return std::nullopt;
    const auto original = decimal(parts[1]);
    const auto final = decimal(parts[2]);
    if (!original || !final || (count == 4 && !decimal(parts[3])))
        return std::nullopt;
    return GroupHeader{parts[0], *original, *final};
}

// Whether the line can be a group header at all: one starts with a full id and a space (or with
// spaces, which the header's split skips).
bool mayBeGroupHeader(QByteArrayView line)
{
    if (line.startsWith(' '))
        return true;
    // A cheap filter before the full split: "author-time 1700000000" has 22 characters and fails
    // on length alone. A longer key line may pass, and parseGroupHeader() then refuses it by its
    // first field.
    return line.size() > 40 && (line[40] == ' ' || (line.size() > 64 && line[64] == ' ')) && isHexDigit(line[0]);
}

} // namespace

bool BlameCommitInfo::isUncommitted() const
{
    // An empty id passes too, as all_of is true for no characters.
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
            // The first committed commit sets both ends; with none, the result stays empty.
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
    return heat(line, dateRange());
}

double BlameDocument::heat(const BlameLine &line, const std::optional<std::pair<QDateTime, QDateTime>> &range) const
{
    const auto found = commits.constFind(line.oid);
    if (found == commits.constEnd())
        return 0;
    if (found->isUncommitted())
        return 1;
    if (!range)
        return 1;
    // With a range from 1 to 11 January (864000 s), a commit of 4 January lies 259200 s in and
    // gets 0.3.
    const double span = static_cast<double>(range->first.msecsTo(range->second)) / 1000.0;
    // One commit, or several with the same date, leave no span to divide by and count as newest.
    if (span <= 0)
        return 1;
    return static_cast<double>(range->first.msecsTo(found->authorDate)) / 1000.0 / span;
}

// Each commit once, found by its id's bytes; a header of the same commit as the one before (most
// of them) is not even looked up. The commits move into the document at the end.
struct BlameParser::Streaming::State {
    struct Commit {
        QByteArray id;
        BlameCommitInfo info;
    };

    // Lines gather in blocks of a fixed size and go into the document's list once, at its final
    // size: a list grown by doubling copies every line again at each step.
    static constexpr size_t blockLines = 4096;

    BlameDocument document;
    std::vector<std::vector<BlameLine>> lineBlocks;
    qsizetype lineCount = 0;
    // A deque does not move its elements when it grows at the end; the Commit pointers and the
    // views in commitsById depend on that.
    std::deque<Commit> commits;
    // The keys view the bytes of Commit::id, so an id must not change once it is entered here.
    std::unordered_map<std::string_view, Commit *> commitsById;
    // Set from a header until its content line; while it is null, key and content lines are
    // dropped.
    Commit *current = nullptr;
    Commit *previousHeader = nullptr;
    // The commit of the last emitted line, which decides startsGroup.
    const Commit *lastContent = nullptr;
    qint64 originalLine = 0;
    qint64 finalLine = 0;
    // The path named since the current header, if there was one; it must not outlive that header's
    // content line.
    std::optional<QString> pendingFilename;
    // git names the path again at every group; a name seen just before is shared, not decoded anew.
    QByteArray lastFilenameBytes;
    QString lastFilename;
    QByteArray partialLine; // the start of a line whose line feed has not arrived yet

    Commit &commitOf(QByteArrayView id)
    {
        if (previousHeader && QByteArrayView(previousHeader->id) == id)
            return *previousHeader;
        if (const auto found = commitsById.find(std::string_view(id.data(), size_t(id.size())));
            found != commitsById.end())
            return *found->second;
        Commit &commit = commits.emplace_back();
        commit.id = id.toByteArray();
        commit.info.oid = QString::fromLatin1(id);
        // Gives a commit without an author-time line a valid date to compare in dateRange() and
        // heat().
        commit.info.authorDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        commit.info.filename = document.path;
        // The key must view the stored copy, not the argument, whose bytes belong to the caller's
        // buffer.
        commitsById.emplace(std::string_view(commit.id.constData(), size_t(commit.id.size())), &commit);
        return commit;
    }

    void takeLine(QByteArrayView line)
    {
        // Tested first, because the text after the tab is file content and may itself look like a
        // header or a key line.
        if (line.startsWith('\t')) {
            if (!current)
                return;
            BlameCommitInfo &info = current->info;
            if (pendingFilename)
                info.filename = *pendingFilename;
            // Each block reserves its full size up front, so adding a line never moves the ones
            // before it.
            if (lineBlocks.empty() || lineBlocks.back().size() == blockLines)
                lineBlocks.emplace_back().reserve(blockLines);
            // Without a filename line of its own, the line takes the commit's last known path. For
            // commits A, A, B, A the last field gives true, false, true, true.
            lineBlocks.back().push_back(BlameLine{info.oid, originalLine, finalLine,
                                                  pendingFilename ? *std::move(pendingFilename) : info.filename,
                                                  QString::fromUtf8(withoutTrailingCarriageReturn(line.sliced(1))),
                                                  lastContent != current});
            ++lineCount;
            lastContent = current;
            // One header yields one line: a second content line without a new header is ignored.
            current = nullptr;
            pendingFilename.reset();
            return;
        }

        const QByteArrayView text = withoutTrailingCarriageReturn(line);
        if (mayBeGroupHeader(text)) {
            if (const auto header = parseGroupHeader(text)) {
                current = &commitOf(header->oid);
                previousHeader = current;
                originalLine = header->originalLine;
                finalLine = header->finalLine;
                // Drops a path left by a header that never got its content line.
                pendingFilename.reset();
                return;
            }
        }

        if (!current)
            return;
        const qsizetype space = text.indexOf(' ');
        const QByteArrayView key = space < 0 ? text : text.first(space);
        const QByteArrayView value = space < 0 ? QByteArrayView() : text.sliced(space + 1);
        // git prints a commit's details with its first group only; later headers of the same id
        // find this entry already filled.
        BlameCommitInfo &entry = current->info;
        if (key == "author") {
            entry.authorName = QString::fromUtf8(value);
        } else if (key == "author-mail") {
            QByteArrayView mail = value;
            if (mail.size() >= 2 && mail.startsWith('<') && mail.endsWith('>'))
                mail = mail.sliced(1, mail.size() - 2);
            entry.authorEmail = QString::fromUtf8(mail);
        } else if (key == "author-time") {
            entry.authorDate = OutputFields::dateFromSeconds(value);
        } else if (key == "summary") {
            entry.summary = QString::fromUtf8(value);
        } else if (key == "boundary") {
            entry.isBoundary = true;
        } else if (key == "filename") {
            // The null test means no name has been decoded yet; without it, an empty first name
            // would match the empty initial bytes.
            if (lastFilenameBytes.isNull() || QByteArrayView(lastFilenameBytes) != value) {
                lastFilenameBytes = value.toByteArray();
                lastFilename = pathValue(value);
            }
            pendingFilename = lastFilename;
        } else if (key == "previous") {
            QList<QByteArrayView> parts;
            // Split at the first space only, since a path may hold spaces: "ab12 my file.txt"
            // gives "ab12" and "my file.txt".
            const qsizetype split = value.indexOf(' ');
            for (const QByteArrayView part :
                 {split < 0 ? value : value.first(split), split < 0 ? QByteArrayView() : value.sliced(split + 1)}) {
                if (!part.isEmpty())
                    parts.append(part);
            }
            entry.previousOID = parts.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(parts[0]));
            entry.previousFilename = parts.size() < 2 ? std::nullopt : std::optional<QString>(pathValue(parts[1]));
        }
    }
};

BlameParser::Streaming::Streaming(const QString &path, const std::optional<QString> &revision)
    : m_state(std::make_unique<State>())
{
    m_state->document.path = path;
    m_state->document.revision = revision;
}

// Defined here because unique_ptr needs the complete State to delete it.
BlameParser::Streaming::~Streaming() = default;

void BlameParser::Streaming::append(QByteArrayView bytes)
{
    State &state = *m_state;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    // Split at LF only: a lone CR belongs to the line's content.
    if (!state.partialLine.isEmpty()) {
        // A line cut between pieces is joined first: after "auth", the piece "or A\nsumm"
        // completes "author A" and leaves "summ" for the next call.
        const auto *feed = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!feed) {
            state.partialLine.append(p, end - p);
            return;
        }
        state.partialLine.append(p, feed - p);
        state.takeLine(state.partialLine);
        // Only now, as takeLine() was reading a view of these bytes.
        state.partialLine.clear();
        p = feed + 1;
    }
    while (p < end) {
        const auto *feed = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!feed) {
            // Copied, because the caller's bytes need not outlive this call; whole lines are read
            // in place.
            state.partialLine.append(p, end - p);
            return;
        }
        state.takeLine(QByteArrayView(p, feed - p));
        p = feed + 1;
    }
}

BlameDocument BlameParser::Streaming::finish()
{
    State &state = *m_state;
    if (!state.partialLine.isEmpty())
        state.takeLine(std::exchange(state.partialLine, QByteArray()));
    BlameDocument document = std::move(state.document);
    document.lines.reserve(state.lineCount);
    for (std::vector<BlameLine> &block : state.lineBlocks) {
        for (BlameLine &line : block)
            document.lines.append(std::move(line));
    }
    state.lineBlocks.clear();
    state.lineCount = 0;
    document.commits.reserve(qsizetype(state.commits.size()));
    for (State::Commit &commit : state.commits) {
        // Copied out before the move, because the key comes from the same record that is moved
        // into the hash.
        const QString oid = commit.info.oid;
        document.commits.insert(oid, std::move(commit.info));
    }
    state.commits.clear();
    state.commitsById.clear();
    return document;
}

BlameDocument BlameParser::parse(const QByteArray &porcelain, const QString &path,
                                 const std::optional<QString> &revision)
{
    // Goes through the streaming parser with one piece, so both ways share the same rules.
    Streaming parse(path, revision);
    parse.append(porcelain);
    return parse.finish();
}

} // namespace brindlemoor
