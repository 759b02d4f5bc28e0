/*
 * Turns the marked-up output of a three-way merge into a sequence of clean text and conflict
 * hunks, and writes that sequence back with one choice per hunk. Parsing cuts the bytes into lines
 * and runs them through a small state machine; a last step then repairs a hunk at the end of the
 * file, where the merge may have added a line ending that the versions lack. Rendering walks the
 * segments in order and finds choices by hunk index. Lines keep their terminators throughout, so
 * clean text comes through byte for byte.
 */
#include "Rewrite/MergeConflictDocument.h"

#include "Text/RawValues.h"

#include <algorithm>

namespace brindlemoor {

namespace {

constexpr char lf = '\n';
constexpr char cr = '\r';

// Lines cut after every LF, each with its terminator; bytes after the last LF form a last line.
QList<QByteArrayView> splitRecords(QByteArrayView bytes)
{
    // The views point into `bytes`, so the caller must keep those alive while it uses the list.
    // Empty input gives an empty list; "a\nb" gives "a\n" and "b", while "a\n" gives one line with
    // no empty one after it.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf(lf, start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.sliced(start, next - start));
        start = next;
    }
    return lines;
}

bool endsCRLF(QByteArrayView line)
{
    return line.size() >= 2 && line.endsWith("\r\n");
}

// 1 for CR LF, 0 for LF, -1 when line `i` cannot tell.
int isEOLCRLF(const QList<QByteArrayView> &lines, qsizetype i)
{
    // A line that is not the last one ends in LF by construction, so only the byte before that LF
    // needs a look; a bare "\n" has none and counts as LF.
    if (i < lines.size() - 1)
        return lines[i].size() >= 2 && lines[i][lines[i].size() - 2] == cr ? 1 : 0;
    if (lines.isEmpty())
        return -1;
    if (lines[i].endsWith(lf))
        return endsCRLF(lines[i]) ? 1 : 0;
    // A last line without LF takes the answer of the line before it, so "b" after "a\r\n" answers
    // 1. A single unterminated line has no such neighbour and stays undecided.
    if (i == 0)
        return -1;
    return endsCRLF(lines[i - 1]) ? 1 : 0;
}

// The merge appends a line ending to a side whose version ends without one; this takes it off.
QByteArray stripAppendedNewline(const QByteArray &text, const std::optional<QByteArray> &version)
{
    // Nothing was added when the version is missing, is empty or ends in LF itself.
    if (!version || version->isEmpty() || version->back() == lf || !text.endsWith(lf))
        return text;
    // A version ending in a bare CR owns that CR, so only the LF goes: "a\r" merged as "a\r\n"
    // returns to "a\r". Otherwise the pair goes as a whole, and "a" merged as "a\r\n" returns to
    // "a".
    if (text.endsWith("\r\n") && version->back() != cr)
        return text.chopped(2);
    return text.chopped(1);
}

enum class MarkerKind { opening, base, separator, closing };

bool isMarker(QByteArrayView line, MarkerKind kind, qsizetype size)
{
    const char byte = kind == MarkerKind::opening ? '<'
                      : kind == MarkerKind::base  ? '|'
                      : kind == MarkerKind::separator ? '='
                                                      : '>';
    // The indexing and the slice below need at least `size` bytes.
    if (line.size() < size)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (line[i] != byte)
            return false;
    }
    // What follows the run decides. With a size of 7, eight '<' leave one '<' here and the line is
    // content; "======= x" is content too, because a separator carries no label.
    const QByteArrayView rest = line.sliced(size);
    if (rest.isEmpty() || rest == "\n" || rest == "\r" || rest == "\r\n")
        return true;
    return kind != MarkerKind::separator && rest.front() == ' ';
}

QByteArray lineEndingOf(int answer)
{
    return answer == 1 ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// The join of a hunk the file ends inside: the line ending used where the hunk starts in both
// versions, with the base deciding.
QByteArray finalHunkJoin(const MergeConflictHunk &hunk, const QByteArray &ours, const QByteArray &theirs,
                         const std::optional<QByteArray> &base)
{
    const QList<QByteArrayView> oursLines = splitRecords(ours);
    const QList<QByteArrayView> theirsLines = splitRecords(theirs);
    // The hunk is the tail of each version, so its first line sits at the total minus the hunk's
    // own line count: 10 lines with 3 in the hunk give 7. The lower bound of 0 keeps a mismatch
    // from yielding a negative index.
    const qsizetype s = std::max<qsizetype>(oursLines.size() - splitRecords(hunk.ours).size(), 0);
    const qsizetype t = std::max<qsizetype>(theirsLines.size() - splitRecords(hunk.theirs).size(), 0);
    // Looks at the line just before the hunk, or at the first line when the hunk starts the file.
    // One side known to use LF settles the matter; CRLF or no answer passes the question on.
    if (isEOLCRLF(oursLines, s > 0 ? s - 1 : 0) == 0)
        return lineEndingOf(0);
    if (isEOLCRLF(theirsLines, t > 0 ? t - 1 : 0) == 0)
        return lineEndingOf(0);
    // Only the first line of the base is asked. A missing or empty base answers -1, which becomes
    // LF.
    const QByteArray baseBytes = base.value_or(QByteArray());
    return lineEndingOf(isEOLCRLF(splitRecords(baseBytes), 0));
}

// An empty side gets no join, since a lone terminator would show up as a blank line in the result.
void appendSide(QByteArray &out, const QByteArray &side, const QByteArray &join)
{
    out += side;
    if (!side.isEmpty() && !side.endsWith(lf))
        out += join;
}

} // namespace

// The last case leaves the switch for the shared return, so a new choice needs its own case or it
// would be given this name.
QString rawValue(ConflictHunkChoice choice)
{
    switch (choice) {
    case ConflictHunkChoice::ours:
        return QStringLiteral("ours");
    case ConflictHunkChoice::theirs:
        return QStringLiteral("theirs");
    case ConflictHunkChoice::bothOursFirst:
        return QStringLiteral("bothOursFirst");
    case ConflictHunkChoice::bothTheirsFirst:
        break;
    }
    return QStringLiteral("bothTheirsFirst");
}

std::optional<ConflictHunkChoice> conflictHunkChoiceFromRawValue(const QString &raw)
{
    return caseWithRawValue(allConflictHunkChoices(), raw);
}

QString title(ConflictHunkChoice choice)
{
    switch (choice) {
    case ConflictHunkChoice::ours:
        return QStringLiteral("Ours");
    case ConflictHunkChoice::theirs:
        return QStringLiteral("Theirs");
    case ConflictHunkChoice::bothOursFirst:
        return QStringLiteral("Both (Ours First)");
    case ConflictHunkChoice::bothTheirsFirst:
        break;
    }
    return QStringLiteral("Both (Theirs First)");
}

const std::array<ConflictHunkChoice, 4> &allConflictHunkChoices()
{
    static const std::array<ConflictHunkChoice, 4> all{ConflictHunkChoice::ours, ConflictHunkChoice::theirs,
                                                       ConflictHunkChoice::bothOursFirst,
                                                       ConflictHunkChoice::bothTheirsFirst};
    return all;
}

bool ConflictFileVersions::isBinary() const
{
    // A missing version is passed over, and a zero byte at offset 8000 or later goes unseen.
    for (const std::optional<QByteArray> *version : {&base, &ours, &theirs}) {
        if (!*version)
            continue;
        const QByteArrayView bytes(**version);
        if (bytes.first(std::min(bytes.size(), binaryProbeBytes)).indexOf('\0') >= 0)
            return true;
    }
    return false;
}

bool ConflictFileVersions::isTextMergeable() const
{
    // A missing base does not rule out a text merge: a file added on both sides has none.
    if (!ours || !theirs || isBinary())
        return false;
    return std::none_of(stages.cbegin(), stages.cend(), [](const ConflictStageEntry &entry) {
        return entry.mode == QLatin1String("160000") || entry.mode == QLatin1String("120000");
    });
}

MergeConflictDocument MergeConflictDocument::parse(QByteArrayView mergeOutput, qsizetype markerSize,
                                                   const std::optional<QByteArray> &ours,
                                                   const std::optional<QByteArray> &theirs,
                                                   const std::optional<QByteArray> &base)
{
    // A block runs from outside to inOurs, through inBase if the merge wrote a base section, to
    // inTheirs and back. A marker counts only in a state that expects it, so a separator line in
    // clean text or on their side stays content.
    enum class State { outside, inOurs, inBase, inTheirs };
    MergeConflictDocument document;
    State state = State::outside;
    QByteArray clean;
    QByteArray oursSide;
    QByteArray theirsSide;
    // Every byte since the opening marker, so a block that never closes goes back into the text.
    QByteArray blockBytes;
    qint64 counter = 0;
    bool sawCRLF = false;

    for (const QByteArrayView line : splitRecords(mergeOutput)) {
        // One CR LF line anywhere in the output makes CR LF the preferred ending of the whole
        // document.
        if (line.size() >= 2 && line.endsWith(lf) && line[line.size() - 2] == cr)
            sawCRLF = true;
        if (state != State::outside)
            blockBytes += line;
        switch (state) {
        case State::outside:
            if (isMarker(line, MarkerKind::opening, markerSize)) {
                blockBytes = line.toByteArray();
                state = State::inOurs;
            } else {
                clean += line;
            }
            break;
        case State::inOurs:
            if (isMarker(line, MarkerKind::base, markerSize))
                state = State::inBase;
            else if (isMarker(line, MarkerKind::separator, markerSize))
                state = State::inTheirs;
            else
                oursSide += line;
            break;
        case State::inBase:
            // Base lines go into blockBytes alone, so a hunk that closes forgets them.
            if (isMarker(line, MarkerKind::separator, markerSize))
                state = State::inTheirs;
            break;
        case State::inTheirs:
            if (isMarker(line, MarkerKind::closing, markerSize)) {
                // Clean text is flushed only when a block closes, so the bytes of a block that
                // never closes can still join it in a single segment.
                if (!clean.isEmpty())
                    document.segments.append(MergeConflictResolvedText{std::exchange(clean, {})});
                // Hunks are numbered from 0 in file order, and render finds the choices by that
                // number. The exchanges empty both sides for the next block; the join ending is
                // settled after the loop, once it is known whether a CR LF occurred.
                document.segments.append(
                    MergeConflictHunk{counter++, std::exchange(oursSide, {}), std::exchange(theirsSide, {}), "\n"});
                blockBytes.clear();
                state = State::outside;
            } else {
                theirsSide += line;
            }
            break;
        }
    }

    // blockBytes holds the opening marker and each line after it, so the half-filled sides can be
    // dropped without loss.
    if (state != State::outside)
        clean += blockBytes;
    if (!clean.isEmpty())
        document.segments.append(MergeConflictResolvedText{clean});
    document.preferredLineEnding = sawCRLF ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (MergeConflictSegment &segment : document.segments) {
        if (auto *hunk = std::get_if<MergeConflictHunk>(&segment))
            hunk->joinLineEnding = document.preferredLineEnding;
    }

    if (!document.segments.isEmpty()) {
        if (auto *last = std::get_if<MergeConflictHunk>(&document.segments.last())) {
            last->ours = stripAppendedNewline(last->ours, ours);
            last->theirs = stripAppendedNewline(last->theirs, theirs);
            // With both versions at hand, the join follows the line endings around this hunk
            // instead of the document-wide preference.
            last->joinLineEnding = ours && theirs ? finalHunkJoin(*last, *ours, *theirs, base)
                                                  : document.preferredLineEnding;
        }
    }
    return document;
}

QByteArray MergeConflictDocument::render(const ConflictHunkChoices &choices, const QString &oursLabel,
                                         const QString &theirsLabel) const
{
    QByteArray out;
    for (const MergeConflictSegment &segment : segments) {
        if (const auto *text = std::get_if<MergeConflictResolvedText>(&segment)) {
            out += text->bytes;
            continue;
        }
        const auto &hunk = std::get<MergeConflictHunk>(segment);
        // The key is the hunk's index, not its position among the segments, so text in between
        // does not shift the choices.
        const auto choice = choices.constFind(hunk.index);
        if (choice == choices.constEnd()) {
            // The markers are seven bytes long whatever marker size was parsed, which is the
            // length containsConflictMarkers looks for.
            out += "<<<<<<< " + oursLabel.toUtf8() + preferredLineEnding;
            appendSide(out, hunk.ours, hunk.joinLineEnding);
            out += "=======" + preferredLineEnding;
            appendSide(out, hunk.theirs, hunk.joinLineEnding);
            out += ">>>>>>> " + theirsLabel.toUtf8() + preferredLineEnding;
            continue;
        }
        switch (*choice) {
        case ConflictHunkChoice::ours:
            out += hunk.ours;
            break;
        case ConflictHunkChoice::theirs:
            out += hunk.theirs;
            break;
        case ConflictHunkChoice::bothOursFirst:
            // With ours "a", theirs "b" and the join "\n" this gives "a\nb"; without the join the
            // two lines would fuse into "ab". The second side keeps its missing final newline.
            appendSide(out, hunk.ours, hunk.joinLineEnding);
            out += hunk.theirs;
            break;
        case ConflictHunkChoice::bothTheirsFirst:
            appendSide(out, hunk.theirs, hunk.joinLineEnding);
            out += hunk.ours;
            break;
        }
    }
    return out;
}

QList<MergeConflictHunk> MergeConflictDocument::hunks() const
{
    QList<MergeConflictHunk> result;
    for (const MergeConflictSegment &segment : segments) {
        if (const auto *hunk = std::get_if<MergeConflictHunk>(&segment))
            result.append(*hunk);
    }
    return result;
}

bool MergeConflictDocument::containsConflictMarkers(QByteArrayView data)
{
    for (const QByteArrayView line : splitRecords(data)) {
        if (!line.startsWith("<<<<<<<") && !line.startsWith(">>>>>>>"))
            continue;
        // The size test must come first, as a seven-byte line has no line[7]. An eighth '<' makes
        // the line ordinary text. Separator lines are not looked for; plain text also uses them to
        // underline headings.
        if (line.size() == 7 || line[7] == lf || line[7] == cr || line[7] == ' ')
            return true;
    }
    return false;
}

} // namespace brindlemoor
