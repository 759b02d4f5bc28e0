/*
 * Finds which words differ between two facing lines, and which lines of a diff face each other.
 * compute() cuts both texts into tokens, marks those they share in a common start, a common end
 * and a longest common subsequence of the middle, and turns the unmarked rest into ranges. The
 * marks are the only state passed between these steps, so all marking must be done before
 * similarity is measured or ranges are built. pairChangedLines() never looks at text: it matches
 * removed and added lines by their position in a run.
 */
#include "Diff/IntraLineDiff.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace brindlemoor::IntraLineDiff {

namespace {

bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isWordUnit(char16_t unit)
{
    // The ASCII test answers for most source text without asking ICU. Beyond ASCII only alphabetic
    // characters count, so letters with accents stay inside their word.
    if (unit < 128) {
        return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
            || unit == u'_';
    }
    return !isSurrogate(unit) && u_hasBinaryProperty(UChar32(unit), UCHAR_ALPHABETIC);
}

bool isBlankUnit(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// One line with its tokens. `marked` and `hashes` run parallel to `tokens`; a marked token is
// shared with the other line, an unmarked one is changed.
struct Side {
    QStringView text;
    QList<Utf16Range> tokens;
    std::vector<bool> marked;
    std::vector<size_t> hashes; // token texts, so most unequal tokens are told apart without comparing text

    explicit Side(QStringView line) : text(line), tokens(tokenize(line)), marked(size_t(tokens.size()), false)
    {
        hashes.reserve(size_t(tokens.size()));
        for (qsizetype i = 0; i < tokens.size(); ++i)
            hashes.push_back(qHash(token(i)));
    }

    [[nodiscard]] QStringView token(qsizetype i) const
    {
        const Utf16Range &range = tokens[i];
        return text.sliced(range.location, range.length);
    }
    [[nodiscard]] qsizetype count() const { return tokens.size(); }
    // Counts UTF-16 units, not tokens, so a long shared word weighs more than a shared bracket.
    [[nodiscard]] qsizetype markedLength() const
    {
        qsizetype total = 0;
        for (qsizetype i = 0; i < count(); ++i) {
            if (marked[size_t(i)])
                total += tokens[i].length;
        }
        return total;
    }
};

bool sameToken(const Side &a, qsizetype i, const Side &b, qsizetype j)
{
    // Equal hashes do not prove equal text, so the text is still compared when they match.
    return a.hashes[size_t(i)] == b.hashes[size_t(j)] && a.token(i) == b.token(j);
}

// Marks the longest common subsequence of old tokens [oldBegin, oldBegin + n) and new tokens
// [newBegin, newBegin + m).
void markLCS(Side &oldSide, qsizetype oldBegin, qsizetype n, Side &newSide, qsizetype newBegin, qsizetype m)
{
    const qsizetype width = m + 1;
    // cell(i, j) holds the length of the longest common subsequence of the old tokens from i on
    // and the new tokens from j on. The extra row and column stay 0 and stand for an exhausted
    // side, which is why the table is filled from the end backwards.
    std::vector<qint32> table(size_t((n + 1) * width), 0);
    auto cell = [&](qsizetype i, qsizetype j) -> qint32 & { return table[size_t(i * width + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            if (sameToken(oldSide, oldBegin + i, newSide, newBegin + j))
                cell(i, j) = cell(i + 1, j + 1) + 1;
            else
                cell(i, j) = std::max(cell(i + 1, j), cell(i, j + 1));
        }
    }
    qsizetype i = 0;
    qsizetype j = 0;
    // Walks forward through the table and marks one best match. When skipping either token is
    // equally good, the old one is skipped, so the result is the same on each run.
    while (i < n && j < m) {
        if (sameToken(oldSide, oldBegin + i, newSide, newBegin + j)) {
            oldSide.marked[size_t(oldBegin + i)] = true;
            newSide.marked[size_t(newBegin + j)] = true;
            ++i;
            ++j;
        } else if (cell(i + 1, j) < cell(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }
}

bool isBlankToken(QStringView token)
{
    return std::all_of(token.begin(), token.end(), [](QChar c) { return isBlankUnit(c.unicode()); });
}

// Runs of changed tokens; one unchanged blank between two changed tokens joins them, so a changed
// phrase is painted as one stretch rather than word by word.
QList<Utf16Range> mergedRanges(const Side &side)
{
    QList<Utf16Range> ranges;
    const qsizetype count = side.count();
    qsizetype i = 0;
    while (i < count) {
        if (side.marked[size_t(i)]) {
            ++i;
            continue;
        }
        const qsizetype first = i;
        qsizetype last = i;
        for (;;) {
            while (last + 1 < count && !side.marked[size_t(last + 1)])
                ++last;
            // "a b" against "x y" shares only the blank, and each side gives the single range 0 to
            // 3 instead of two ranges of one letter. The loop goes on from the token after the
            // blank, so longer phrases join up too.
            if (last + 2 < count && isBlankToken(side.token(last + 1)) && !side.marked[size_t(last + 2)]) {
                last += 2;
                continue;
            }
            break;
        }
        ranges.append(Utf16Range{side.tokens[first].location, side.tokens[last].end() - side.tokens[first].location});
        i = last + 1;
    }
    return ranges;
}

} // namespace

QList<Utf16Range> tokenize(QStringView text)
{
    QList<Utf16Range> tokens;
    const qsizetype length = text.size();
    tokens.reserve(length / 3 + 1);
    qsizetype i = 0;
    while (i < length) {
        const char16_t unit = text[i].unicode();
        // Each token takes at least one unit, so the loop always moves on. "foo  = 1" becomes
        // "foo", two blanks, "=", one blank and "1".
        qsizetype end = i + 1;
        if (isWordUnit(unit)) {
            while (end < length && isWordUnit(text[end].unicode()))
                ++end;
        } else if (isBlankUnit(unit)) {
            // A surrogate pair stays one token, so a range never cuts such a character in half. A
            // lone surrogate becomes a token of its own.
            while (end < length && isBlankUnit(text[end].unicode()))
                ++end;
        } else if (unit >= 0xD800 && unit <= 0xDBFF && end < length && text[end].unicode() >= 0xDC00
                   && text[end].unicode() <= 0xDFFF) {
            ++end;
        }
        tokens.append(Utf16Range{i, end - i});
        i = end;
    }
    return tokens;
}

std::optional<Result> compute(QStringView oldText, QStringView newText)
{
    if (oldText == newText)
        return Result{};

    Side oldSide(oldText);
    Side newSide(newText);
    const qsizetype n = oldSide.count();
    const qsizetype m = newSide.count();

    qsizetype prefix = 0;
    while (prefix < n && prefix < m && sameToken(oldSide, prefix, newSide, prefix)) {
        oldSide.marked[size_t(prefix)] = true;
        newSide.marked[size_t(prefix)] = true;
        ++prefix;
    }
    // The suffix may only use tokens the prefix left over. For "a a" against "a a a" the prefix
    // takes all three old tokens, the limit is 0, and no token is matched twice.
    const qsizetype suffixLimit = std::min(n, m) - prefix;
    qsizetype suffix = 0;
    while (suffix < suffixLimit && sameToken(oldSide, n - 1 - suffix, newSide, m - 1 - suffix)) {
        oldSide.marked[size_t(n - 1 - suffix)] = true;
        newSide.marked[size_t(m - 1 - suffix)] = true;
        ++suffix;
    }

    const qsizetype oldMiddle = n - suffix - prefix;
    const qsizetype newMiddle = m - suffix - prefix;
    // The common ends are already marked, so the table covers just the middle. Above the limit,
    // for example 500 by 400 tokens, the middle stays unmarked and is reported as changed
    // throughout.
    if (oldMiddle > 0 && newMiddle > 0 && qint64(oldMiddle) * qint64(newMiddle) <= maxLCSCells)
        markLCS(oldSide, prefix, oldMiddle, newSide, prefix, newMiddle);

    // The share of matched units over both lines. "foo bar" against "foo baz" matches 4 units on
    // each side, 8 of 14 or about 0.57, and yields the range at 4 of length 3 on both sides.
    const double common = double(oldSide.markedLength() + newSide.markedLength());
    const double total = double(oldText.size() + newText.size());
    if (std::max(oldText.size(), newText.size()) > 0 && common / total < minimumSimilarity)
        return std::nullopt;

    return Result{mergedRanges(oldSide), mergedRanges(newSide)};
}

QHash<qint64, qint64> pairChangedLines(const DiffDocument &document)
{
    QHash<qint64, qint64> partners;
    pairChangedLines(document, 0, document.lines.size(), partners);
    return partners;
}

// Adds to `partners` without clearing it. A run cut by `begin` or `end` is paired only from the
// lines inside, so its partners can differ from those of the whole document; ranges should not
// split a run.
void pairChangedLines(const DiffDocument &document, qint64 begin, qint64 end, QHash<qint64, qint64> &partners)
{
    QList<qint64> removed;
    QList<qint64> added;
    auto flush = [&] {
        // Lines pair up in order and the surplus gets no partner: with three removed and two added
        // lines the third removed line stays alone.
        const qsizetype pairs = std::min(removed.size(), added.size());
        for (qsizetype k = 0; k < pairs; ++k) {
            partners.insert(removed[k], added[k]);
            partners.insert(added[k], removed[k]);
        }
        removed.clear();
        added.clear();
    };

    qint32 previousHunk = -1;
    const qint64 stop = std::min<qint64>(end, document.lines.size());
    for (qint64 i = std::max<qint64>(begin, 0); i < stop; ++i) {
        const DiffLineIndex &line = document.lines[i];
        // Runs never reach across hunks, even if no header line lies between them in the range.
        if (line.hunkIndex != previousHunk)
            flush();
        previousHunk = line.hunkIndex;
        switch (line.kind) {
        case DiffLineKind::deletion:
            // A removal after additions starts a new run, so the finished one is paired first.
            if (!added.isEmpty())
                flush();
            removed.append(i);
            break;
        case DiffLineKind::addition:
            // An addition that follows no removal has nothing to face.
            if (removed.isEmpty())
                added.clear();
            else
                added.append(i);
            break;
        // The marker can stand between the removed and the added lines of one run, so it must not
        // end the run.
        case DiffLineKind::noNewlineMarker:
            break;
        case DiffLineKind::fileHeader:
        case DiffLineKind::hunkHeader:
        case DiffLineKind::context:
            flush();
            break;
        }
    }
    // A run that reaches the end of the range has no later line to close it.
    flush();
}

} // namespace brindlemoor::IntraLineDiff
