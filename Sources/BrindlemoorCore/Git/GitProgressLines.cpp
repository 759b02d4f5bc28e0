/*
 * Output arrives in chunks cut at arbitrary places, so feed delivers each piece at its CR or LF
 * and carries the unfinished tail in m_pending to the next call. finish must follow the last
 * chunk, or a final line without a terminator is lost.
 */
#include "Git/GitProgressLines.h"

namespace brindlemoor {

void GitProgressLines::feed(QByteArrayView chunk)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk[i] != '\r' && chunk[i] != '\n')
            continue;
        if (m_pending.isEmpty()) {
            deliver(chunk.sliced(start, i - start));
        } else {
            m_pending.append(chunk.sliced(start, i - start));
            deliver(m_pending);
            m_pending.clear();
        }
        start = i + 1;
    }
    m_pending.append(chunk.sliced(start));
}

void GitProgressLines::finish()
{
    deliver(m_pending);
    m_pending.clear();
}

void GitProgressLines::deliver(QByteArrayView piece)
{
    if (!piece.isEmpty())
        m_onLine(QString::fromUtf8(piece));
}

} // namespace brindlemoor

namespace brindlemoor {

std::optional<double> GitProgressLines::fraction(QStringView line)
{
    const qsizetype percent = line.indexOf(u'%');
    if (percent <= 0)
        return std::nullopt;
    qsizetype start = percent;
    while (start > 0 && line[start - 1].isDigit() && percent - start < 3)
        --start;
    // At most three digits are taken, which keeps toInt within range. A fourth digit rejects the
    // line, so "1234%" gives nothing rather than 234.
    if (start == percent || (start > 0 && line[start - 1].isDigit()))
        return std::nullopt;
    const int value = line.mid(start, percent - start).toInt();
    return value > 100 ? std::nullopt : std::optional<double>(value / 100.0);
}

} // namespace brindlemoor
