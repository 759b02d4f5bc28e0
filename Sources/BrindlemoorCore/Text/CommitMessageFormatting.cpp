/*
 * Works on a message as views of its pieces between line breaks, so text is copied only when a
 * result is built. One comment test serves both the search for comment lines and their removal,
 * while wrapping first asks whether a line must stay verbatim and then takes the indent of
 * continuation lines from its list marker. Lengths are grapheme counts, and no state is kept
 * between calls.
 */
#include "Text/CommitMessageFormatting.h"

#include "Text/Graphemes.h"

#include <QList>
#include <QStringList>

namespace brindlemoor::CommitMessageFormatting {

namespace {

// Spaces and tabs, not line breaks.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// The views point into the message, which must outlive them. A trailing break yields a final empty
// piece, so joining the pieces with the same character restores the text exactly.
QList<QStringView> linesOf(QStringView message)
{
    return message.split(QLatin1Char('\n'));
}

char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

} // namespace

bool isCommentLine(QStringView line)
{
    return trimmedHorizontally(line).startsWith(QLatin1Char('#'));
}

bool containsCommentLines(QStringView message)
{
    for (const QStringView line : linesOf(message)) {
        if (isCommentLine(line))
            return true;
    }
    return false;
}

QString removingCommentLines(QStringView message)
{
    QStringList kept;
    for (const QStringView line : linesOf(message)) {
        if (!isCommentLine(line))
            kept.append(line.toString());
    }
    return kept.join(QLatin1Char('\n'));
}

std::optional<LongestLine> longestLine(QStringView message)
{
    if (message.isEmpty())
        return std::nullopt;
    LongestLine best{1, -1};
    qint64 number = 0;
    for (const QStringView line : linesOf(message)) {
        ++number;
        const qint64 length = Graphemes::count(line);
        if (length > best.length)
            best = {number, length};
    }
    return best;
}

bool shouldKeepVerbatim(QStringView line)
{
    if (line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t')))
        return true;
    const QStringView trimmed = trimmedHorizontally(line);
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return true;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QStringView key = line.first(colon);
        const bool trailer = !key.contains(QLatin1Char(' ')) && QChar::isLetter(firstCodePoint(key)) &&
                             colon + 1 < line.size() && line[colon + 1] == QLatin1Char(' ');
        if (trailer)
            return true;
    }
    return false;
}

qint64 listMarkerWidth(QStringView line)
{
    if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")) ||
        line.startsWith(QLatin1String("+ ")))
        return 2;
    qsizetype i = 0;
    qint64 digits = 0;
    while (i < line.size()) {
        const char32_t c = firstCodePoint(line.sliced(i));
        if (!QChar::isNumber(c))
            break;
        // A character outside the basic plane takes two UTF-16 units but adds one digit to the
        // width: "12. " gives 2 + 2 = 4.
        i += QChar::requiresSurrogates(c) ? 2 : 1;
        ++digits;
    }
    if (digits > 0 && line.sliced(i).startsWith(QLatin1String(". ")))
        return digits + 2;
    return 0;
}

QString hardWrap(QStringView message, qint64 limit)
{
    if (limit < 20)
        return message.toString();
    QStringList output;
    for (const QStringView line : linesOf(message)) {
        if (Graphemes::count(line) <= limit || shouldKeepVerbatim(line)) {
            output.append(line.toString());
            continue;
        }
        const QString indent(qsizetype(listMarkerWidth(line)), QLatin1Char(' '));
        const qint64 indentLength = indent.size();
        QString current;
        qint64 currentLength = 0;
        bool first = true;
        // Splitting discards runs of spaces, so a rewrapped line has single spaces and loses a
        // short leading indent.
        for (const QStringView word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const qint64 wordLength = Graphemes::count(word);
            if (first) {
                current = word.toString();
                currentLength = wordLength;
                first = false;
            } else if (currentLength + 1 + wordLength <= limit) {
                current += QLatin1Char(' ');
                current += word;
                currentLength += 1 + wordLength;
            } else {
                // With limit 20, "- aaaa bbbb cccc dddd eeee" reaches 16 at "cccc"; "dddd" would
                // make 21, so it starts a new line behind two spaces. A word longer than the limit
                // is never split.
                output.append(current);
                current = indent;
                current += word;
                currentLength = indentLength + wordLength;
            }
        }
        if (!first)
            output.append(current);
    }
    return output.join(QLatin1Char('\n'));
}

} // namespace brindlemoor::CommitMessageFormatting
