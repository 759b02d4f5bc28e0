/*
 * Splits UTF-16 text into grapheme clusters. Both count and forEach ask isSimple first; text that
 * fails it goes through Qt's boundary finder, and count tallies the visits forEach makes.
 */
#include "Text/Graphemes.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace brindlemoor::Graphemes {

bool isSimple(QStringView text)
{
    for (const QChar unit : text) {
        // Even a lone carriage return is refused, which spares a look ahead for CR LF.
        if (unit.unicode() >= 0x80 || unit == QLatin1Char('\r'))
            return false;
    }
    return true;
}

qint64 count(QStringView text)
{
    if (isSimple(text))
        return text.size();
    qint64 characters = 0;
    forEach(text, [&](qsizetype, qsizetype) { ++characters; });
    return characters;
}

void forEach(QStringView text, const std::function<void(qsizetype start, qsizetype length)> &visit)
{
    if (isSimple(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            visit(i, 1);
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype next = finder.toNextBoundary();
        // Without a later boundary the rest becomes one cluster, so start still advances and the
        // loop ends.
        if (next <= start)
            next = text.size();
        visit(start, next - start);
        start = next;
    }
}

} // namespace brindlemoor::Graphemes
