#pragma once
// Collects the bytes of one output pipe, keeping at most `limit` of them.

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>
#include <optional>

namespace brindlemoor {

class PipeBuffer final {
public:
    explicit PipeBuffer(std::optional<qint64> limit = std::nullopt) : m_limit(limit) {}
    PipeBuffer(const PipeBuffer &) = delete;
    PipeBuffer &operator=(const PipeBuffer &) = delete;

    // True exactly once: for the chunk that first went past the limit.
    bool append(QByteArrayView chunk);
    void markClosed();

    [[nodiscard]] QByteArray data() const;
    [[nodiscard]] QByteArray takeData();
    [[nodiscard]] bool isClosed() const;
    [[nodiscard]] bool isTruncated() const;

private:
    mutable std::mutex m_mutex;
    QByteArray m_data;
    std::optional<qint64> m_limit;
    bool m_closed = false;
    bool m_truncated = false;
};

} // namespace brindlemoor
