#include "Text/LineBreaks.h"

namespace brindlemoor {

QStringView trimBlanks(QStringView text) noexcept
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace() && !isLineBreak(text[start]))
        ++start;
    while (end > start && text[end - 1].isSpace() && !isLineBreak(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

} // namespace brindlemoor
