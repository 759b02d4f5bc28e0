#pragma once
// An event that is set once, from any thread, and that other threads wait on for a while at most,
// or until their task is cancelled.

#include "Concurrency/CancellationToken.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brindlemoor {

class OneShotEvent final {
public:
    void set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }

    [[nodiscard]] bool isSet()
    {
        std::lock_guard lock(m_mutex);
        return m_set;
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
