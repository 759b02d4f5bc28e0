#pragma once
// Concurrent child jobs that make up one piece of work: each gets the group's token, the first
// failure cancels the others, and `wait()` rethrows that failure once all have ended.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/ThreadPool.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace brindlemoor {

class TaskGroup final {
public:
    explicit TaskGroup(const CancellationToken &parent = {}, ThreadPool &pool = ThreadPool::io());
    TaskGroup(const TaskGroup &) = delete;
    TaskGroup &operator=(const TaskGroup &) = delete;
    ~TaskGroup(); // cancels what still runs and waits for it; never throws

    void spawn(std::function<void(const CancellationToken &)> job);
    // Waits for every job; rethrows the first failure (CancelledError when the parent was cancelled).
    void wait();
    void cancel() { m_source.cancel(); }
    [[nodiscard]] CancellationToken token() const { return m_source.token(); }

private:
    void waitForAll();

    ThreadPool &m_pool;
    CancellationSource m_source;
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_running = 0;
    std::exception_ptr m_firstError;
    bool m_firstErrorIsCancellation = false;
};

} // namespace brindlemoor
