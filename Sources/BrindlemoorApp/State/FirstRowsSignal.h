#pragma once
// Set once by the reader of a new history listing when it hands over its first event (rows, or the
// listing's end or failure); the opening's refresh waits for it, a little while at most, so that
// the first page's git run does not share the processors with a dozen others.

#include "Concurrency/CancellationToken.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brindlemoor {

class FirstRowsSignal final {
public:
    void set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }

    // True once set; false when `limit` passed first or the token was cancelled.
    bool waitFor(std::chrono::milliseconds limit, const CancellationToken &token)
    {
        std::unique_lock lock(m_mutex);
        std::stop_token stop = token.stopToken();
        return m_changed.wait_for(lock, stop, limit, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_set = false;
};

} // namespace brindlemoor
