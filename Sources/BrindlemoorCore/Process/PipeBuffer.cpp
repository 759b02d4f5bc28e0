/*
 * Gathers chunks up to an optional limit, with one mutex guarding the bytes and both flags so that
 * different threads can append and read.
 */
#include "Process/PipeBuffer.h"

#include <utility>

namespace brindlemoor {

bool PipeBuffer::append(QByteArrayView chunk)
{
    std::lock_guard lock(m_mutex);
    if (!m_limit) {
        m_data.append(chunk);
        return false;
    }
    // Later chunks are dropped even if takeData has made room since, so no bytes from after the
    // cut are joined on.
    if (m_truncated)
        return false;
    // With a limit of 10 and 8 bytes held, room is 2: a chunk of 2 fits and is no truncation,
    // while a chunk of 5 keeps its first 2 bytes and returns true.
    const qint64 room = *m_limit - m_data.size();
    if (chunk.size() <= room) {
        m_data.append(chunk);
        return false;
    }
    if (room > 0)
        m_data.append(chunk.first(room));
    m_truncated = true;
    return true;
}

void PipeBuffer::markClosed()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

QByteArray PipeBuffer::data() const
{
    std::lock_guard lock(m_mutex);
    return m_data;
}

QByteArray PipeBuffer::takeData()
{
    std::lock_guard lock(m_mutex);
    // Empties the buffer but leaves the flags, so isTruncated still answers correctly afterwards.
    return std::exchange(m_data, QByteArray());
}

bool PipeBuffer::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

bool PipeBuffer::isTruncated() const
{
    std::lock_guard lock(m_mutex);
    return m_truncated;
}

} // namespace brindlemoor
