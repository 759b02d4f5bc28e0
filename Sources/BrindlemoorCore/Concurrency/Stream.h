#pragma once
// The consumer's end of a producer's values: `next()` blocks until the next value, the end, or the
// producer's error, which it rethrows. Dropping or cancelling the stream cancels its channel, which
// runs the producer's cancel hook (stopping a git child, a history page, a subscription).

#include "Concurrency/CancellationToken.h"
#include "Concurrency/Channel.h"

#include <memory>
#include <optional>
#include <utility>

namespace brindlemoor {

template <class T>
class Stream final {
public:
    // What the consumer's own cancellation (through the token given to next()) means: CancelledError,
    // or the end of the stream, for streams that are documented never to throw.
    enum class ConsumerCancel { throws, ends };

    explicit Stream(std::shared_ptr<Channel<T>> channel, ConsumerCancel onCancel = ConsumerCancel::throws)
        : m_channel(std::move(channel)), m_onCancel(onCancel)
    {
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
    ~Stream() { cancel(); }

    // The next value, or nothing once the stream ended. Rethrows the producer's error after its last
    // value. A cancelled `token` cancels the stream for good (the producer is told) and throws
    // CancelledError, or ends the stream when it was built with ConsumerCancel::ends.
    std::optional<T> next(const CancellationToken &token = {})
    {
        bool cancelled = false;
        std::optional<T> value = m_channel->next(token, cancelled);
        if (!cancelled)
            return value;
        cancel();
        if (m_onCancel == ConsumerCancel::ends)
            return std::nullopt;
        throw CancelledError();
    }

    // The next value when the producer has already sent it; nothing otherwise (the end and the error
    // are left for `next()`). Never blocks.
    std::optional<T> tryNext() { return m_channel->tryNext(); }

    // Everything left, joined into one value (a stream of byte chunks read whole).
    T readAll(const CancellationToken &token = {})
        requires requires(T &all, const T &piece) { all += piece; }
    {
        T all{};
        while (std::optional<T> piece = next(token))
            all += *piece;
        return all;
    }

    void cancel() { m_channel->cancel(); }

private:
    std::shared_ptr<Channel<T>> m_channel;
    ConsumerCancel m_onCancel;
};

} // namespace brindlemoor
