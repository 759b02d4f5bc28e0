/*
 * Splits porcelain v2 bytes at NUL into records, picks a handler by the first byte of each, and
 * gathers the results in one snapshot, the only thing besides the reader's position that carries
 * over between records. Header records fill the branch fields, while change records are cut at
 * spaces, checked and appended as entries. Records and fields are views into the caller's bytes,
 * so those must stay alive until parsing returns; text becomes an owned QString only when it is
 * stored. The snapshot's list methods then filter the entries by the staged, unstaged and conflict
 * rules defined on a single entry.
 */
#include "Git/GitStatusParser.h"

#include "Platform/PathBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brindlemoor {

namespace {

// Must list the same ten codes as the enum and the switch in codeFromAscii; nothing ties the three
// together at compile time.
constexpr std::array<FileStatusCode, 10> kCodes{
    FileStatusCode::unmodified, FileStatusCode::modified, FileStatusCode::typeChanged, FileStatusCode::added,
    FileStatusCode::deleted,    FileStatusCode::renamed,  FileStatusCode::copied,      FileStatusCode::unmerged,
    FileStatusCode::untracked,  FileStatusCode::ignored};

// The cast works because each enumerator's value is its own letter. An enumerator added without a
// case label here would be read as modified by codeOrModified.
std::optional<FileStatusCode> codeFromAscii(char c)
{
    switch (c) {
    case '.': case 'M': case 'T': case 'A': case 'D': case 'R': case 'C': case 'U': case '?': case '!':
        return static_cast<FileStatusCode>(c);
    default:
        return std::nullopt;
    }
}

FileStatusCode codeOrModified(char32_t c)
{
    // Tested before narrowing to char: U+0141 would otherwise be cut to 0x41 and pass for 'A',
    // added.
    if (c < 0x80) {
        if (const auto code = codeFromAscii(char(c)))
            return *code;
    }
    return FileStatusCode::modified;
}

using StatusPair = std::pair<FileStatusCode, FileStatusCode>;

// The status field must be exactly two characters, counted as characters, not bytes.
std::optional<StatusPair> statusPair(QByteArrayView field)
{
    // The usual case, settled without building a QString: "M." gives modified for the index and
    // unmodified for the worktree.
    if (field.size() == 2 && uchar(field[0]) < 0x80 && uchar(field[1]) < 0x80)
        return StatusPair{codeOrModified(uchar(field[0])), codeOrModified(uchar(field[1]))};
    const bool allAscii = std::all_of(field.begin(), field.end(), [](char c) { return uchar(c) < 0x80; });
    // An ASCII field that got this far is not two bytes long, and UTF-8 needs at most four bytes a
    // character, so more than eight bytes cannot be two characters.
    if (allAscii || field.size() > 8)
        return std::nullopt;
    // UCS-4 counts a character outside the basic plane as one, where UTF-16 would count two. "é."
    // is three bytes but two characters, and reads as modified, unmodified.
    const QList<uint> characters = QString::fromUtf8(field).toUcs4();
    if (characters.size() != 2)
        return std::nullopt;
    return StatusPair{codeOrModified(characters[0]), codeOrModified(characters[1])};
}

// The largest field count any caller asks for, that of a "u" record. A caller asking for more
// would make splitFixedFields write past the array.
constexpr int kMostFields = 11;
using FieldArray = std::array<QByteArrayView, kMostFields>;

// Closes a field at each single space until maxFields - 1 are closed; the rest, spaces and all, is
// the last field, so a path with spaces stays whole.
int splitFixedFields(QByteArrayView record, int maxFields, FieldArray &fields)
{
    const char *p = record.data();
    const char *const end = p + record.size();
    int count = 0;
    // With maxFields 3, "a b c d" gives "a", "b" and "c d". Two spaces in a row close an empty
    // field, and too few spaces give a count below maxFields, which changeEntry takes as
    // malformed.
    while (count < maxFields - 1) {
        const auto *space = static_cast<const char *>(std::memchr(p, ' ', size_t(end - p)));
        if (!space)
            break;
        fields[count++] = QByteArrayView(p, space - p);
        p = space + 1;
    }
    fields[count++] = QByteArrayView(p, end - p);
    return count;
}

// Walks the NUL-terminated records; empty pieces are no records, a last piece without NUL is one.
class RecordReader {
public:
    explicit RecordReader(QByteArrayView bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    std::optional<QByteArrayView> next()
    {
        while (m_p < m_end) {
            const auto *nul = static_cast<const char *>(std::memchr(m_p, '\0', size_t(m_end - m_p)));
            const char *stop = nul ? nul : m_end;
            const QByteArrayView record(m_p, stop - m_p);
            // Moved on before the emptiness test, so an empty piece still makes progress: "a\0\0b"
            // yields "a", then "b".
            m_p = nul ? nul + 1 : m_end;
            if (!record.isEmpty())
                return record;
        }
        return std::nullopt;
    }

private:
    const char *m_p;
    const char *m_end;
};

// A decimal integer with an optional sign, after the first character (git's "+" or "-") is dropped.
qint64 countAfterSign(QByteArrayView piece)
{
    qsizetype i = 1;
    while (i < piece.size() && (uchar(piece[i]) & 0xC0) == 0x80)
        ++i; // the first character may be more than one byte
    // i starts at 1 even for an empty piece, so without the minimum the slice would begin past the
    // end.
    QByteArrayView digits = piece.sliced(std::min(i, piece.size()));
    bool negative = false;
    // The dropped sign has no effect on the result, so "-3" gives 3. Only a second sign counts:
    // "+-3" gives -3.
    if (!digits.isEmpty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return 0;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        // Negative numbers are built by subtracting, so the smallest qint64 can be reached without
        // overflow on the way. A value out of range gives 0.
        if (__builtin_mul_overflow(value, 10, &value) ||
            (negative ? __builtin_sub_overflow(value, c - '0', &value) : __builtin_add_overflow(value, c - '0', &value)))
            return 0;
    }
    return value;
}

// Unlike splitFixedFields, runs of spaces count as one here and text after the fourth piece is
// ignored. "# branch.ab +2 -3" becomes "#", "branch.ab", "+2", "-3", so ahead is 2 and behind is
// 3. A header with fewer than three pieces or an unknown key leaves the snapshot as it was.
void parseHeader(QByteArrayView record, RepositoryStatusSnapshot &snapshot)
{
    std::array<QByteArrayView, 4> pieces;
    int count = 0;
    for (qsizetype start = 0; start < record.size() && count < 4;) {
        qsizetype stop = record.indexOf(' ', start);
        if (stop < 0)
            stop = record.size();
        if (stop > start)
            pieces[count++] = record.sliced(start, stop - start);
        start = stop + 1;
    }
    if (count < 3)
        return;
    const QByteArrayView key = pieces[1];
    const QByteArrayView value = pieces[2];
    if (key == "branch.oid") {
        // git prints "(initial)" in place of a commit id before the first commit; storing nothing
        // is what makes isUnbornHEAD() true.
        snapshot.headOID = value == "(initial)" ? std::nullopt : std::optional(decodePathBytes(value));
    } else if (key == "branch.head") {
        snapshot.branchName = value == "(detached)" ? std::nullopt : std::optional(decodePathBytes(value));
    } else if (key == "branch.upstream") {
        snapshot.upstreamName = decodePathBytes(value);
    } else if (key == "branch.ab" && count >= 4) {
        snapshot.aheadCount = countAfterSign(pieces[2]);
        snapshot.behindCount = countAfterSign(pieces[3]);
    }
}

// One "1 ", "2 " or "u " record with `fieldCount` fields; absent when it is malformed.
std::optional<WorkingTreeEntry> changeEntry(QByteArrayView record, int fieldCount)
{
    FieldArray fields;
    // An exact count is needed because the path is taken from the last field; the modes and object
    // ids between status and path are not kept.
    if (splitFixedFields(record, fieldCount, fields) != fieldCount)
        return std::nullopt;
    const auto statuses = statusPair(fields[1]);
    if (!statuses)
        return std::nullopt;
    WorkingTreeEntry entry;
    entry.path = decodePathBytes(fields[fieldCount - 1]);
    entry.indexStatus = statuses->first;
    entry.worktreeStatus = statuses->second;
    return entry;
}

// Also guarantees two bytes, which the "?" branch of parse relies on when it slices them off.
bool startsWith(QByteArrayView record, char first)
{
    return record.size() >= 2 && record[0] == first && record[1] == ' ';
}

} // namespace

QChar rawValue(FileStatusCode code)
{
    return QLatin1Char(static_cast<char>(code));
}

// The strict counterpart of fileStatusCodeFromRawChar: an unknown character gives nothing instead
// of modified.
std::optional<FileStatusCode> fileStatusCodeFromRawValue(QChar raw)
{
    if (raw.unicode() >= 0x80)
        return std::nullopt;
    return codeFromAscii(char(raw.unicode()));
}

FileStatusCode fileStatusCodeFromRawChar(QChar raw)
{
    return codeOrModified(raw.unicode());
}

const std::array<FileStatusCode, 10> &allFileStatusCodes()
{
    return kCodes;
}

bool WorkingTreeEntry::hasStagedChanges() const
{
    if (isConflicted)
        return false;
    return indexStatus != FileStatusCode::unmodified && indexStatus != FileStatusCode::untracked &&
           indexStatus != FileStatusCode::ignored;
}

// Not the opposite of hasStagedChanges: an entry with status "MM" is both, and so appears in both
// lists.
bool WorkingTreeEntry::hasUnstagedChanges() const
{
    if (isConflicted)
        return true;
    if (worktreeStatus != FileStatusCode::unmodified)
        return true;
    // Matters only for an entry flagged untracked whose worktreeStatus is unmodified; those made
    // by parse carry '?' and return above.
    return isUntracked;
}

// Covers the same fields as operator==, so equal entries hash alike. Mixing in has_value() keeps
// an absent source distinct from an empty one in the hash input.
size_t qHash(const WorkingTreeEntry &entry, size_t seed)
{
    seed = qHashMulti(seed, entry.path, entry.originalPath.has_value(), char(entry.indexStatus),
                      char(entry.worktreeStatus), entry.isConflicted, entry.isUntracked);
    return entry.originalPath ? qHash(*entry.originalPath, seed) : seed;
}

QStringList entryPaths(const QList<WorkingTreeEntry> &entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const WorkingTreeEntry &entry : entries)
        paths.append(entry.path);
    return paths;
}

bool RepositoryStatusSnapshot::hasConflicts() const
{
    return std::any_of(entries.begin(), entries.end(), [](const WorkingTreeEntry &e) { return e.isConflicted; });
}

namespace {

// Copies the matches in their original order, so the result stays valid when the snapshot changes
// or goes away.
template <typename Predicate>
QList<WorkingTreeEntry> entriesWhere(const QList<WorkingTreeEntry> &entries, Predicate predicate)
{
    QList<WorkingTreeEntry> result;
    for (const WorkingTreeEntry &entry : entries) {
        if (predicate(entry))
            result.append(entry);
    }
    return result;
}

} // namespace

QList<WorkingTreeEntry> RepositoryStatusSnapshot::conflictedEntries() const
{
    return entriesWhere(entries, [](const WorkingTreeEntry &e) { return e.isConflicted; });
}

QList<WorkingTreeEntry> RepositoryStatusSnapshot::stagedEntries() const
{
    return entriesWhere(entries, [](const WorkingTreeEntry &e) { return e.hasStagedChanges(); });
}

QList<WorkingTreeEntry> RepositoryStatusSnapshot::unstagedEntries() const
{
    return entriesWhere(entries, [](const WorkingTreeEntry &e) { return e.hasUnstagedChanges(); });
}

namespace GitStatusParser {

RepositoryStatusSnapshot parse(QByteArrayView porcelainV2Z)
{
    RepositoryStatusSnapshot snapshot;
    // One record per NUL at most, so this bounds the entries and saves regrowing a large list.
    snapshot.entries.reserve(std::count(porcelainV2Z.begin(), porcelainV2Z.end(), '\0') + 1);

    RecordReader reader(porcelainV2Z);
    while (const auto record = reader.next()) {
        // The reader never returns an empty record, so the first byte exists.
        switch ((*record)[0]) {
        case '#':
            if (startsWith(*record, '#'))
                parseHeader(*record, snapshot);
            break;
        case '1':
            if (!startsWith(*record, '1'))
                break;
            // Nine fields put the path last: "1", the status pair, the submodule state, three
            // modes, two object ids, then the path with its spaces.
            if (auto entry = changeEntry(*record, 9))
                snapshot.entries.append(std::move(*entry));
            break;
        case '2': {
            if (!startsWith(*record, '2'))
                break;
            // The source path is the next record, consumed even when this record is unusable.
            const auto source = reader.next();
            // Ten, as a rename or copy has a score before the path. Had the source stayed in the
            // reader, one named "? notes" would come back as an untracked entry.
            if (auto entry = changeEntry(*record, 10)) {
                if (source)
                    entry->originalPath = decodePathBytes(*source);
                snapshot.entries.append(std::move(*entry));
            }
            break;
        }
        case 'u':
            if (!startsWith(*record, 'u'))
                break;
            if (auto entry = changeEntry(*record, 11)) {
                // Set from the record type, since the letters do not always tell: a file added on
                // both sides has status "AA", without a 'U'.
                entry->isConflicted = true;
                snapshot.entries.append(std::move(*entry));
            }
            break;
        case '?':
            if (!startsWith(*record, '?'))
                break;
            // The rest after "? " is the whole path, so it needs no splitting and keeps its
            // spaces.
            snapshot.entries.append(WorkingTreeEntry{decodePathBytes(record->sliced(2)), std::nullopt,
                                                     FileStatusCode::untracked, FileStatusCode::untracked, false,
                                                     true});
            break;
        default:
            break; // ignored ("!") and unknown records
        }
    }
    return snapshot;
}

RepositoryStatusSnapshot parse(QByteArrayView porcelainV2Z, const QString &gitDir)
{
    // Parsing leaves operation absent; only this overload consults gitDir.
    RepositoryStatusSnapshot snapshot = parse(porcelainV2Z);
    snapshot.operation = RepositoryOperationState::detect(gitDir);
    return snapshot;
}

} // namespace GitStatusParser

} // namespace brindlemoor
