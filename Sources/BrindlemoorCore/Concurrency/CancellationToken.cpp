/*
 * Ties a child cancellation source to its parent and offers a sleep that a stop request cuts
 * short.
 */
#include "Concurrency/CancellationToken.h"

#include <condition_variable>
#include <mutex>

namespace brindlemoor {

CancellationSource::CancellationSource(const CancellationToken &parent)
{
    if (parent.canBeCancelled())
        m_parentLink.emplace(parent.stopToken(), [this] { m_source.request_stop(); });
}

void cancellableSleep(std::chrono::milliseconds duration, const CancellationToken &token)
{
    token.throwIfCancelled();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate stays false, so spurious wake-ups keep waiting until the duration passes or a
    // stop is requested.
    wake.wait_for(lock, token.stopToken(), duration, [] { return false; });
    token.throwIfCancelled();
}

} // namespace brindlemoor
