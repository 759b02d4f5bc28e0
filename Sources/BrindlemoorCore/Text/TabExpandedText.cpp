/*
 * Replaces each tab by a fixed number of units and records where every raw unit ended up, so that
 * ranges found on the raw line can be moved to the drawn one.
 */
#include "Text/TabExpandedText.h"

#include <algorithm>

namespace brindlemoor {

TabExpandedText::TabExpandedText(QStringView raw, qint64 tabWidth, const std::optional<QString> &tabReplacement)
{
    if (!raw.contains(QLatin1Char('\t'))) {
        text = raw.toString();
        return;
    }
    const qint64 width = std::max<qint64>(tabWidth, 1);
    QString replacement = tabReplacement.value_or(QString());
    // A replacement of another length is dropped for spaces, because the reserved size and the
    // promised tab width both count on exactly width units.
    if (!tabReplacement || replacement.size() != width)
        replacement = QString(qsizetype(width), QLatin1Char(' '));

    QString expanded;
    expanded.reserve(raw.size() + raw.count(QLatin1Char('\t')) * (width - 1));
    QList<qint64> map;
    map.reserve(raw.size() + 1);
    for (const QChar unit : raw) {
        map.append(expanded.size());
        if (unit == QLatin1Char('\t'))
            expanded.append(replacement);
        else
            expanded.append(unit);
    }
    // The extra entry lets a range end just past the last unit be looked up: "a", tab, "b" at
    // width 4 gives 0, 1, 5, 6.
    map.append(expanded.size());
    // Copying units can leave a lone surrogate from the input; repair it like any decoding would.
    if (!expanded.isValidUtf16()) {
        QChar *units = expanded.data();
        const qsizetype count = expanded.size();
        // Each repair swaps one unit for one unit, so the offsets already in map stay right.
        for (qsizetype i = 0; i < count; ++i) {
            if (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate())
                ++i;
            else if (units[i].isSurrogate())
                units[i] = QChar::ReplacementCharacter;
        }
    }
    text = std::move(expanded);
    offsets = std::move(map);
}

Utf16Range TabExpandedText::displayRange(Utf16Range raw, qint64 rawShift) const
{
    const qint64 start = raw.location + rawShift;
    const qint64 end = start + raw.length;
    if (!offsets)
        return {start, raw.length};
    if (offsets->isEmpty())
        return {0, 0};
    const qint64 last = offsets->size() - 1;
    // With offsets 0, 1, 5, 6 the tab at location 1, length 1 becomes location 1, length 4. A
    // range wholly past the end clamps to the last entry and comes out empty.
    const qint64 displayStart = offsets->at(std::clamp<qint64>(start, 0, last));
    const qint64 displayEnd = offsets->at(std::clamp<qint64>(end, 0, last));
    return {displayStart, std::max<qint64>(displayEnd - displayStart, 0)};
}

} // namespace brindlemoor
