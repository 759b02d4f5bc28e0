#pragma once
// The consumer's end of a streamed git run: chunks of standard output in order, then the end, or the
// run's failure. Dropping or cancelling it stops the child (SIGTERM, then SIGKILL after 2 s).

#include "Concurrency/CancellationToken.h"
#include "Concurrency/Channel.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace brindlemoor {

class GitOutputStream final {
public:
    explicit GitOutputStream(std::shared_ptr<Channel<QByteArray>> channel) : m_channel(std::move(channel)) {}
    GitOutputStream(const GitOutputStream &) = delete;
    GitOutputStream &operator=(const GitOutputStream &) = delete;
    ~GitOutputStream() { cancel(); }

    // The next chunk, or nothing at the end. Throws GitError::commandFailed when git failed or was
    // killed, ProcessLaunchError when it could not start, CancelledError when `token` is cancelled.
    std::optional<QByteArray> next(const CancellationToken &token = {})
    {
        try {
            return m_channel->next(token);
        } catch (const CancelledError &) {
            cancel(); // a consumer that gives up stops git
            throw;
        }
    }
    // Collects what is left into one buffer.
    QByteArray readAll(const CancellationToken &token = {})
    {
        QByteArray all;
        while (auto chunk = next(token))
            all += *chunk;
        return all;
    }
    void cancel() { m_channel->cancel(); }

private:
    std::shared_ptr<Channel<QByteArray>> m_channel;
};

} // namespace brindlemoor
