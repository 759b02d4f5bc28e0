/*
 * Trims and splits text without copying it: the results are views into the caller's characters,
 * which must outlive them.
 */
#include "Text/LineBreaks.h"

namespace brindlemoor {

QStringView trimBlanks(QStringView text) noexcept
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Stopping at a line break also protects the blanks beyond it.
    while (start < end && text[start].isSpace() && !isLineBreak(text[start]))
        ++start;
    while (end > start && text[end - 1].isSpace() && !isLineBreak(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QStringView trimSpacesAndTabs(QStringView text) noexcept
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QList<QStringView> nonEmptyLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    // Runs one past the end so the last line is closed too. For "a\r\nb", i = 1 yields a, i = 2
    // finds an empty line and i = 4 yields b.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        if (i > start)
            lines.append(text.sliced(start, i - start));
        start = i + 1;
    }
    return lines;
}

} // namespace brindlemoor
