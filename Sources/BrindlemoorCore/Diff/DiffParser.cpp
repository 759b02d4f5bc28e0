#include "Diff/DiffParser.h"

#include "Concurrency/ThreadPool.h"
#include "Diff/CombinedDiffNormalizer.h"
#include "Platform/PathBytes.h"
#include "Platform/Sha256.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <sys/mman.h>

namespace brindlemoor::DiffParser {

namespace {

struct HunkRanges {
    qint64 oldStart = 1;
    qint64 oldCount = 0;
    qint64 newStart = 1;
    qint64 newCount = 0;
};

bool hasPrefix(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), size_t(prefix.size())) == 0;
}

bool isQuoted(QByteArrayView text)
{
    return text.size() > 1 && text.front() == '"' && text.back() == '"';
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

QByteArray unquoteBytes(QByteArrayView inner)
{
    QByteArray out;
    out.reserve(inner.size());
    const qsizetype n = inner.size();
    for (qsizetype i = 0; i < n;) {
        const char c = inner[i];
        if (c != '\\' || i + 1 >= n) {
            out.append(c);
            ++i;
            continue;
        }
        const char e = inner[i + 1];
        switch (e) {
        case 'a': out.append('\x07'); break;
        case 'b': out.append('\x08'); break;
        case 'f': out.append('\x0C'); break;
        case 'n': out.append('\x0A'); break;
        case 'r': out.append('\x0D'); break;
        case 't': out.append('\x09'); break;
        case 'v': out.append('\x0B'); break;
        default:
            if (isOctalDigit(e) && i + 3 < n && isOctalDigit(inner[i + 2]) && isOctalDigit(inner[i + 3])) {
                const int value = (e - '0') * 64 + (inner[i + 2] - '0') * 8 + (inner[i + 3] - '0');
                out.append(char(value & 0xFF));
                i += 4;
                continue;
            }
            out.append(e); // quote, backslash, a lone octal digit or any other byte stands for itself
            break;
        }
        i += 2;
    }
    return out;
}

QString unquotedPath(QByteArrayView text)
{
    if (isQuoted(text))
        return decodePathBytes(unquoteBytes(text.sliced(1, text.size() - 2)));
    return decodePathBytes(text);
}

QString normalizedPath(QByteArrayView text)
{
    // git puts a tab (and sometimes a time stamp) after a path that holds a space; a quoted path
    // holds its tabs as "\t", so cutting before unquoting is safe.
    const qsizetype tab = text.indexOf('\t');
    if (tab >= 0)
        text = text.first(tab);
    QString path = unquotedPath(text);
    if (path.startsWith(QLatin1String("a/")) || path.startsWith(QLatin1String("b/")))
        path.remove(0, 2);
    return path;
}

// Decimal with an optional sign; nothing for anything else or a value that does not fit.
std::optional<qint64> parseDecimal(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    return negative ? -value : value;
}

std::pair<qint64, qint64> parseRange(QByteArrayView text)
{
    std::optional<QByteArrayView> pieces[2];
    int found = 0;
    qsizetype start = 0;
    while (start <= text.size() && found < 2) {
        const char *const comma = std::find(text.data() + start, text.data() + text.size(), ',');
        const qsizetype end = comma - text.data();
        if (end > start)
            pieces[found++] = text.sliced(start, end - start);
        if (end == text.size())
            break;
        start = end + 1;
    }
    const auto read = [](const std::optional<QByteArrayView> &piece) {
        const auto value = piece ? parseDecimal(*piece) : std::nullopt;
        return value.value_or(1);
    };
    return {read(pieces[0]), read(pieces[1])};
}

QByteArrayView trimSpacesAndTabs(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

QByteArrayView firstSpaceSeparatedPiece(QByteArrayView text)
{
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    const qsizetype space = text.indexOf(' ');
    return space < 0 ? text : text.first(space);
}

// A range whose lines would be numbered past the largest 64-bit number names lines that cannot exist.
bool endsInRange(qint64 start, qint64 count)
{
    qint64 end = 0;
    return !__builtin_add_overflow(start, count, &end);
}

// The range texts are ASCII, so reading the bytes gives what decoding the line first would. Nothing
// for a header whose ranges cannot be numbered: it is not taken as a hunk header.
std::optional<HunkRanges> parseHunkHeader(QByteArrayView line)
{
    const qsizetype minus = line.indexOf('-');
    const qsizetype plus = line.indexOf('+');
    if (minus < 0 || plus < 0)
        return HunkRanges{};
    QByteArrayView oldText;
    if (plus > minus) {
        oldText = trimSpacesAndTabs(line.sliced(minus + 1, plus - minus - 1));
    } else {
        // git never writes the new range first; read the word after the "-" as the old range.
        oldText = firstSpaceSeparatedPiece(line.sliced(minus + 1));
    }
    const auto [oldStart, oldCount] = parseRange(oldText);
    const auto [newStart, newCount] = parseRange(firstSpaceSeparatedPiece(line.sliced(plus + 1)));
    if (!endsInRange(oldStart, oldCount) || !endsInRange(newStart, newCount))
        return std::nullopt;
    return HunkRanges{oldStart, oldCount, newStart, newCount};
}

// Index of the quote closing the quoted text that opens at `open`, or -1.
qsizetype closingQuote(QByteArrayView text, qsizetype open)
{
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return -1;
}

// "a/x y b/x y": both halves name the same path behind a prefix of the same length.
bool isSymmetricSplit(QByteArrayView left, QByteArrayView right)
{
    if (left == right)
        return true;
    const qsizetype leftSlash = left.indexOf('/');
    const qsizetype rightSlash = right.indexOf('/');
    return leftSlash >= 0 && leftSlash == rightSlash && left.sliced(leftSlash + 1) == right.sliced(rightSlash + 1);
}

std::pair<QString, QString> parseDiffGitHeaderPaths(QByteArrayView line)
{
    QByteArrayView rest = line.sliced(11);
    while (!rest.isEmpty() && rest.front() == ' ')
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return {};
    const auto pair = [](QByteArrayView first, QByteArrayView second) {
        return std::pair(normalizedPath(first), normalizedPath(second));
    };

    // git quotes a path with special bytes; spaces alone are not quoted.
    if (rest.front() == '"') {
        const qsizetype close = closingQuote(rest, 0);
        if (close > 0 && close + 2 < rest.size() && rest[close + 1] == ' ')
            return pair(rest.first(close + 1), rest.sliced(close + 2));
    }
    if (rest.back() == '"') {
        for (qsizetype at = rest.indexOf(" \""); at > 0; at = rest.indexOf(" \"", at + 1)) {
            if (closingQuote(rest, at + 1) == rest.size() - 1)
                return pair(rest.first(at), rest.sliced(at + 1));
        }
    }
    // The same path on both sides (content, mode or binary change): split in the middle, which
    // finds the right space however many the path holds.
    if (rest.size() % 2 == 1 && rest[rest.size() / 2] == ' ') {
        const QByteArrayView left = rest.first(rest.size() / 2);
        const QByteArrayView right = rest.sliced(rest.size() / 2 + 1);
        if (isSymmetricSplit(left, right))
            return pair(left, right);
    }
    // Different paths: the first space; renames and copies correct it from their own lines.
    const qsizetype space = rest.indexOf(' ');
    if (space < 0 || space + 1 >= rest.size())
        return {};
    return pair(rest.first(space), rest.sliced(space + 1));
}

QByteArray hashInputPath(const QString &path)
{
    // The key recipe decodes the path with replacement characters, so stray bytes hash as U+FFFD.
    return holdsStrayBytes(path) ? displayPath(path).toUtf8() : path.toUtf8();
}

struct LineTable {
    const char *buffer = nullptr;
    qint64 bufferSize = 0;
    DiffLineIndex *lines = nullptr; // the whole document's table
};

QString hunkContentHash(Sha256 &digest, const LineTable &table, const DiffHunkDescriptor &hunk,
                        const QByteArray &pathBytes)
{
    digest.addData(pathBytes);
    digest.addData(QByteArrayView("\0", 1));

    // Consecutive lines are contiguous in the buffer, so a run of changed lines with their line
    // feeds is one range.
    const qint64 end = hunk.headerLineIndex + hunk.lineCount;
    qint64 runStart = -1;
    qint64 runEnd = -1;
    for (qint64 k = hunk.firstContentLineIndex; k < end; ++k) {
        const DiffLineIndex &line = table.lines[k];
        if (line.kind != DiffLineKind::addition && line.kind != DiffLineKind::deletion) {
            if (runStart >= 0)
                digest.addData(QByteArrayView(table.buffer + runStart, runEnd - runStart));
            runStart = -1;
            continue;
        }
        if (runStart < 0)
            runStart = line.byteStart;
        runEnd = line.byteStart + line.byteLength;
        if (runEnd < table.bufferSize) {
            ++runEnd; // its line feed
        } else {
            digest.addData(QByteArrayView(table.buffer + runStart, runEnd - runStart));
            digest.addData(QByteArrayView("\n", 1));
            runStart = -1;
        }
    }
    if (runStart >= 0)
        digest.addData(QByteArrayView(table.buffer + runStart, runEnd - runStart));
    return digest.hexResult();
}

qint32 clampLineNumber(qint64 value)
{
    return value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}

// The line number a counter stands at, moving it on; input with more lines than its header counts
// stops at the largest number instead of overflowing.
qint32 takeLineNumber(qint64 &counter)
{
    const qint64 value = counter;
    if (counter < std::numeric_limits<qint64>::max())
        ++counter;
    return clampLineNumber(value);
}

bool isFileHeaderStart(const char *p, qint64 display)
{
    return display >= 11 && p[0] == 'd' && std::memcmp(p, "diff --git ", 11) == 0;
}

bool isHunkHeaderShape(const char *p, qint64 display)
{
    return display >= 4 && p[0] == '@' && p[1] == '@' && p[2] == ' ';
}

std::optional<HunkRanges> hunkHeaderRanges(const char *p, qint64 display)
{
    if (!isHunkHeaderShape(p, display))
        return std::nullopt;
    return parseHunkHeader(QByteArrayView(p, display));
}

// Whether a hunk header is taken, without reading its ranges when they are surely small: numbers of
// up to 18 digits never add up past the 64-bit range.
bool isAcceptedHunkHeader(const char *p, qint64 display)
{
    if (!isHunkHeaderShape(p, display))
        return false;
    qint64 digits = 0;
    for (qint64 i = 3; i < display; ++i) {
        digits = p[i] >= '0' && p[i] <= '9' ? digits + 1 : 0;
        if (digits > 18)
            return hunkHeaderRanges(p, display).has_value();
    }
    return true;
}

// A run of the buffer that starts at a file header (or at the buffer's start) and ends before the
// next segment's file header. Segments parse independently: nothing of the parser state crosses a
// "diff --git" line except the running counts, which a counting pass finds first.
struct Segment {
    qint64 begin = 0;
    qint64 end = 0;
    qint64 lineCount = 0;
    qint64 fileCount = 0;
    qint64 hunkCount = 0;
    qint64 lineBase = 0;
    qint64 fileBase = 0;
    qint64 hunkBase = 0;
    QList<DiffHunkDescriptor> hunks;
    QList<DiffFileDescriptor> files;
};

template <typename Visit>
void forEachLine(const char *base, qint64 begin, qint64 end, Visit visit)
{
    qint64 position = begin;
    while (position < end) {
        const char *const p = base + position;
        const auto *const feed = static_cast<const char *>(std::memchr(p, '\n', size_t(end - position)));
        const qint64 length = feed ? feed - p : end - position;
        const qint64 display = (length > 0 && p[length - 1] == '\r') ? length - 1 : length;
        visit(p, position, length, display);
        position += length + 1;
    }
}

void countSegment(const char *base, Segment &segment)
{
    bool fileSeen = false;
    forEachLine(base, segment.begin, segment.end, [&](const char *p, qint64, qint64, qint64 display) {
        ++segment.lineCount;
        if (isFileHeaderStart(p, display)) {
            fileSeen = true;
            ++segment.fileCount;
        } else if (fileSeen && isAcceptedHunkHeader(p, display)) {
            ++segment.hunkCount; // hunks before the first file get no record
        }
    });
}

// The parse of one segment, a line at a time, so the same state machine serves a buffer read whole
// and one that is still arriving. Each line's record goes into the table before the next line is
// fed: a hunk's hash reads its lines back from there.
class SegmentParser {
public:
    SegmentParser(qint64 lineBase, qint64 fileBase, qint64 hunkBase, QList<DiffHunkDescriptor> &hunks,
                  QList<DiffFileDescriptor> &files)
        : m_lineIndex(lineBase), m_fileIndex(fileBase - 1), m_hunkBase(hunkBase), m_hunks(hunks), m_files(files)
    {
    }

    [[nodiscard]] qint64 lineIndex() const { return m_lineIndex; }

    // The record of the line at `position`; the caller stores it at lineIndex() - 1.
    DiffLineIndex feed(const LineTable &table, const char *p, qint64 position, qint64 length, qint64 display)
    {
        const char first = length > 0 ? p[0] : '\0';
        DiffLineIndex line;
        line.byteStart = position;
        line.byteLength = length;
        line.displayByteLength = display;

        if (isFileHeaderStart(p, display)) {
            // The next file closes whatever hunk is open, even one that began before any file.
            if (m_hunkOpen && m_hunkRecorded)
                recordHunk(table);
            m_hunkOpen = false;
            if (m_fileOpen)
                recordFile();
            m_fileOpen = true;
            ++m_fileIndex;
            m_headerStartLine = m_lineIndex;
            m_headerLineCount = 1;
            m_isBinary = m_isNewFile = m_isDeletedFile = false;
            m_firstHunkOfFile = nextHunkIndex();
            auto [parsedOld, parsedNew] = parseDiffGitHeaderPaths(QByteArrayView(p, display));
            m_oldPath = std::move(parsedOld);
            setNewPath(std::move(parsedNew));
            line.kind = DiffLineKind::fileHeader;
            line.hunkIndex = -1;
            line.fileIndex = qint32(m_fileIndex);
        } else if (const std::optional<HunkRanges> header = hunkHeaderRanges(p, display)) {
            if (m_hunkOpen && m_hunkRecorded)
                recordHunk(table);
            m_hunkOpen = true;
            // Hunks are kept only inside a file; a stray one before the first file gets no record,
            // and its lines point at no hunk.
            m_hunkRecorded = m_fileOpen;
            m_hunkIndex = nextHunkIndex();
            m_hunkHeaderLine = m_lineIndex;
            m_ranges = *header;
            m_oldCounter = m_ranges.oldStart;
            m_newCounter = m_ranges.newStart;
            if (m_hunkRecorded) {
                if (!m_newPathHashBytesValid) {
                    m_newPathHashBytes = hashInputPath(m_newPath);
                    m_newPathHashBytesValid = true;
                }
                m_hunkPathBytes = m_newPathHashBytes;
            }
            line.kind = DiffLineKind::hunkHeader;
            line.hunkIndex = m_hunkRecorded ? qint32(m_hunkIndex) : -1;
            line.fileIndex = m_fileOpen ? qint32(m_fileIndex) : -1;
        } else if (m_hunkOpen) {
            switch (first) {
            case '+':
                line.kind = DiffLineKind::addition;
                line.newLineNumber = takeLineNumber(m_newCounter);
                break;
            case '-':
                line.kind = DiffLineKind::deletion;
                line.oldLineNumber = takeLineNumber(m_oldCounter);
                break;
            case '\\':
                line.kind = DiffLineKind::noNewlineMarker;
                break;
            default:
                line.kind = DiffLineKind::context;
                line.oldLineNumber = takeLineNumber(m_oldCounter);
                line.newLineNumber = takeLineNumber(m_newCounter);
                break;
            }
            line.hunkIndex = m_hunkRecorded ? qint32(m_hunkIndex) : -1;
            line.fileIndex = m_fileOpen ? qint32(m_fileIndex) : 0;
        } else {
            line.kind = DiffLineKind::fileHeader;
            line.hunkIndex = -1;
            if (!m_fileOpen) {
                line.fileIndex = 0;
            } else {
                ++m_headerLineCount;
                line.fileIndex = qint32(m_fileIndex);
                readFileHeaderLine(QByteArrayView(p, display), first);
            }
        }
        ++m_lineIndex;
        return line;
    }

    void finish(const LineTable &table)
    {
        if (m_hunkOpen && m_hunkRecorded)
            recordHunk(table);
        if (m_fileOpen)
            recordFile();
    }

private:
    qint64 nextHunkIndex() const { return m_hunkBase + m_hunks.size(); }

    void readFileHeaderLine(QByteArrayView text, char first)
    {
        switch (first) {
        case '+':
            if (hasPrefix(text, "+++ "))
                setNewPath(normalizedPath(text.sliced(4)));
            break;
        case '-':
            if (hasPrefix(text, "--- "))
                m_oldPath = normalizedPath(text.sliced(4));
            break;
        case 'n':
            if (hasPrefix(text, "new file mode"))
                m_isNewFile = true;
            break;
        case 'd':
            if (hasPrefix(text, "deleted file mode"))
                m_isDeletedFile = true;
            break;
        case 'B':
            if (hasPrefix(text, "Binary files "))
                m_isBinary = true;
            break;
        case 'G':
            if (hasPrefix(text, "GIT binary patch"))
                m_isBinary = true;
            break;
        // Renames, copies and binary files have no "---"/"+++" lines, and their "diff --git"
        // line cannot be split reliably when the paths differ and hold spaces.
        case 'r':
            if (hasPrefix(text, "rename from "))
                m_oldPath = unquotedPath(text.sliced(12));
            else if (hasPrefix(text, "rename to "))
                setNewPath(unquotedPath(text.sliced(10)));
            break;
        case 'c':
            if (hasPrefix(text, "copy from "))
                m_oldPath = unquotedPath(text.sliced(10));
            else if (hasPrefix(text, "copy to "))
                setNewPath(unquotedPath(text.sliced(8)));
            break;
        default:
            break;
        }
    }

    // Every line of the hunk is in the table by now, so its hash is taken at once.
    void recordHunk(const LineTable &table)
    {
        DiffHunkDescriptor hunk;
        hunk.fileIndex = m_fileIndex;
        hunk.hunkIndex = m_hunkIndex;
        hunk.headerLineIndex = m_hunkHeaderLine;
        hunk.firstContentLineIndex = m_hunkHeaderLine + 1;
        hunk.lineCount = m_lineIndex - m_hunkHeaderLine;
        hunk.oldStart = m_ranges.oldStart;
        hunk.oldCount = m_ranges.oldCount;
        hunk.newStart = m_ranges.newStart;
        hunk.newCount = m_ranges.newCount;
        hunk.contentHash = hunkContentHash(m_digest, table, hunk, m_hunkPathBytes);
        m_hunks.append(std::move(hunk));
    }
    void recordFile()
    {
        DiffFileDescriptor file;
        file.fileIndex = m_fileIndex;
        file.oldPath = m_oldPath;
        file.newPath = m_newPath;
        file.headerStartLine = m_headerStartLine;
        file.headerLineCount = m_headerLineCount;
        file.isBinary = m_isBinary;
        file.isNewFile = m_isNewFile;
        file.isDeletedFile = m_isDeletedFile;
        file.hunkIndices = {m_firstHunkOfFile, nextHunkIndex()};
        m_files.append(std::move(file));
    }
    void setNewPath(QString path)
    {
        m_newPath = std::move(path);
        m_newPathHashBytesValid = false;
    }

    qint64 m_lineIndex;
    bool m_fileOpen = false;
    qint64 m_fileIndex;
    bool m_hunkOpen = false;
    bool m_hunkRecorded = false; // false for a hunk header met before any file
    qint64 m_hunkIndex = -1;
    qint64 m_hunkHeaderLine = 0;
    HunkRanges m_ranges;
    qint64 m_oldCounter = 0;
    qint64 m_newCounter = 0;
    QString m_oldPath;
    QString m_newPath;
    QByteArray m_newPathHashBytes;
    bool m_newPathHashBytesValid = false;
    QByteArray m_hunkPathBytes;
    qint64 m_headerStartLine = 0;
    qint64 m_headerLineCount = 0;
    bool m_isBinary = false;
    bool m_isNewFile = false;
    bool m_isDeletedFile = false;
    qint64 m_firstHunkOfFile = 0;
    qint64 m_hunkBase;
    QList<DiffHunkDescriptor> &m_hunks;
    QList<DiffFileDescriptor> &m_files;
    Sha256 m_digest; // one per parser: segments are parsed at the same time
};

void parseSegment(const LineTable &table, Segment &segment)
{
    segment.hunks.reserve(segment.hunkCount);
    segment.files.reserve(segment.fileCount);
    SegmentParser parser(segment.lineBase, segment.fileBase, segment.hunkBase, segment.hunks, segment.files);
    forEachLine(table.buffer, segment.begin, segment.end,
                [&](const char *p, qint64 position, qint64 length, qint64 display) {
                    const qint64 index = parser.lineIndex();
                    new (table.lines + index) DiffLineIndex(parser.feed(table, p, position, length, display));
                });
    parser.finish(table);
}

// Runs job(0) … job(count - 1) on the calling thread and, for more than one job, on helpers of the
// background pool. The caller claims jobs too, so it never depends on a helper starting, and a
// helper that starts after all jobs are claimed leaves without touching them.
template <typename Job>
void runJobs(qsizetype count, const Job &job)
{
    if (count <= 1) {
        for (qsizetype i = 0; i < count; ++i)
            job(i);
        return;
    }
    struct Shared {
        std::atomic<qsizetype> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        qsizetype done = 0;
    };
    auto shared = std::make_shared<Shared>();
    const auto work = [shared, count, jobPointer = &job] {
        for (;;) {
            const qsizetype i = shared->next.fetch_add(1);
            if (i >= count)
                return;
            (*jobPointer)(i);
            const std::lock_guard lock(shared->mutex);
            if (++shared->done == count)
                shared->finished.notify_all();
        }
    };
    const qsizetype helpers = std::min<qsizetype>(count, std::max(1u, std::thread::hardware_concurrency())) - 1;
    for (qsizetype i = 0; i < helpers; ++i)
        ThreadPool::background().submit(work);
    work();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == count; });
}

// A table of many megabytes is written once, front to back: on huge pages that takes one page fault
// per 2 MB instead of one per 4 KB, and the faults otherwise cost more than the parse itself.
void preferHugePages(void *data, qint64 bytes)
{
    constexpr quintptr hugePage = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(data) + hugePage - 1) & ~(hugePage - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(hugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // only advice: failure is harmless
}

// Large buffers are cut at file headers into a few segments per core; small ones are one segment.
std::vector<Segment> makeSegments(const QByteArray &data)
{
    constexpr qint64 parallelThresholdBytes = 1024 * 1024;
    const qint64 size = data.size();
    std::vector<Segment> segments;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qint64 wanted = size < parallelThresholdBytes || cores < 2 ? 1 : qint64(cores) * 4;
    qint64 begin = 0;
    for (qint64 i = 1; i < wanted; ++i) {
        const qint64 target = std::max(begin, size * i / wanted - 1);
        const qsizetype found = QByteArrayView(data).indexOf("\ndiff --git ", target);
        if (found < 0)
            break;
        const qint64 boundary = found + 1;
        if (boundary <= begin)
            continue;
        segments.emplace_back();
        segments.back().begin = begin;
        segments.back().end = boundary;
        begin = boundary;
    }
    segments.emplace_back();
    segments.back().begin = begin;
    segments.back().end = size;
    return segments;
}

} // namespace

QString unquoteGitCPath(const QString &path)
{
    if (path.size() < 2 || path.front() != QLatin1Char('"') || path.back() != QLatin1Char('"'))
        return path;
    return decodePathBytes(unquoteBytes(encodePathBytes(QStringView(path).sliced(1, path.size() - 2))));
}

QString normalizeHeaderPath(const QString &text)
{
    return normalizedPath(encodePathBytes(text));
}

DiffDocument parse(const QByteArray &data)
{
    static_assert(std::is_trivially_copyable_v<DiffLineIndex> && std::is_trivially_destructible_v<DiffLineIndex>);
    DiffDocument document;
    document.rawBuffer = data;
    if (data.isEmpty())
        return document;

    std::vector<Segment> segments = makeSegments(data);
    const char *const base = document.rawBuffer.constData();
    runJobs(qsizetype(segments.size()), [&](qsizetype i) { countSegment(base, segments[size_t(i)]); });
    qint64 lineCount = 0;
    qint64 fileCount = 0;
    qint64 hunkCount = 0;
    for (Segment &segment : segments) {
        segment.lineBase = lineCount;
        segment.fileBase = fileCount;
        segment.hunkBase = hunkCount;
        lineCount += segment.lineCount;
        fileCount += segment.fileCount;
        hunkCount += segment.hunkCount;
    }

    // The line table is filled in place by all segments at once: first touching a table of many
    // megabytes from one thread costs more than parsing it. The records are trivially copyable, so
    // they are constructed in raw storage that the list then takes over.
    QArrayDataPointer<DiffLineIndex> storage(QTypedArrayData<DiffLineIndex>::allocate(lineCount));
    preferHugePages(storage.data(), lineCount * qint64(sizeof(DiffLineIndex)));
    const LineTable table{base, data.size(), storage.data()};
    runJobs(qsizetype(segments.size()), [&](qsizetype i) { parseSegment(table, segments[size_t(i)]); });
    storage.size = lineCount;
    document.lines = QList<DiffLineIndex>(std::move(storage));

    document.hunks.reserve(hunkCount);
    document.files.reserve(fileCount);
    for (Segment &segment : segments) {
        for (DiffHunkDescriptor &hunk : segment.hunks)
            document.hunks.append(std::move(hunk));
        for (DiffFileDescriptor &file : segment.files)
            document.files.append(std::move(file));
    }
    return document;
}

struct StreamingParse::State {
    QByteArray buffer;
    qint64 parsedUpTo = 0; // where the first line not yet fed starts
    QList<DiffLineIndex> lines;
    QList<DiffHunkDescriptor> hunks;
    QList<DiffFileDescriptor> files;
    SegmentParser parser{0, 0, 0, hunks, files};

    void feed(qint64 end)
    {
        forEachLine(buffer.constData(), parsedUpTo, end,
                    [&](const char *p, qint64 position, qint64 length, qint64 display) {
                        const LineTable table{buffer.constData(), buffer.size(), lines.data()};
                        lines.append(parser.feed(table, p, position, length, display));
                    });
        parsedUpTo = end;
    }
};

StreamingParse::StreamingParse() : m_state(std::make_unique<State>()) {}

StreamingParse::~StreamingParse() = default;

void StreamingParse::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    QByteArray &buffer = m_state->buffer;
    // Room for at least as much again: the buffer grows in few steps, and a large block grows in
    // place where the allocator can remap it.
    if (buffer.capacity() - buffer.size() < bytes.size())
        buffer.reserve(std::max<qsizetype>({buffer.size() * 2, buffer.size() + bytes.size(), qsizetype(65536)}));
    buffer.append(bytes);
    // Only whole lines are fed; the rest waits for its line feed.
    const auto *const last = static_cast<const char *>(std::memchr(bytes.data(), '\n', size_t(bytes.size())));
    if (last == nullptr)
        return;
    const qsizetype lastFeed = buffer.lastIndexOf('\n');
    m_state->feed(lastFeed + 1);
}

DiffDocument StreamingParse::finish(bool truncated)
{
    State &state = *m_state;
    // A cut output keeps its whole lines; one that never reached a line feed is kept as it is.
    if (truncated && state.parsedUpTo > 0)
        state.buffer.truncate(state.parsedUpTo);
    else if (state.parsedUpTo < state.buffer.size())
        state.feed(state.buffer.size());
    const LineTable table{state.buffer.constData(), state.buffer.size(), state.lines.data()};
    state.parser.finish(table);

    DiffDocument document;
    state.buffer.squeeze();
    state.lines.squeeze();
    document.rawBuffer = std::move(state.buffer);
    document.lines = std::move(state.lines);
    document.hunks = std::move(state.hunks);
    document.files = std::move(state.files);
    if (truncated)
        document.truncatedAtBytes = document.rawBuffer.size();
    return document;
}

DiffDocument parse(const GitCommandResult &result, bool normalizeCombined)
{
    QByteArray bytes = result.stdoutBytes;
    if (result.stdoutTruncated) {
        const qsizetype lastFeed = bytes.lastIndexOf('\n');
        if (lastFeed >= 0)
            bytes.truncate(lastFeed + 1);
    }
    const qint64 kept = bytes.size();
    if (normalizeCombined)
        bytes = CombinedDiffNormalizer::normalize(bytes);
    DiffDocument document = parse(bytes);
    if (result.stdoutTruncated)
        document.truncatedAtBytes = kept;
    return document;
}

} // namespace brindlemoor::DiffParser
