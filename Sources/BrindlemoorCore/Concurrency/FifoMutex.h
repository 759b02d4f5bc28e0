#pragma once
// A first-come-first-served lock for the per-repository mutation and fetch slots: waiters are
// admitted strictly in arrival order, and a cancelled waiter leaves the queue without a trace.

#include "Concurrency/CancellationToken.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace brindlemoor {

class FifoMutex final {
public:
    FifoMutex() = default;
    FifoMutex(const FifoMutex &) = delete;
    FifoMutex &operator=(const FifoMutex &) = delete;

    void lock();
    // Throws CancelledError when the token is cancelled before the lock is granted.
    void lock(const CancellationToken &token);
    [[nodiscard]] bool try_lock();
    void unlock();

    [[nodiscard]] bool isLocked() const;
    [[nodiscard]] int waiterCount() const;

private:
    struct Waiter {
        bool granted = false;
    };

    mutable std::mutex m_mutex;
    std::condition_variable_any m_granted;
    bool m_held = false;
    std::deque<Waiter *> m_queue;
};

// Holds a FifoMutex for one scope; the lock is taken in the constructor (cancellably when a token is given).
class FifoLockGuard final {
public:
    explicit FifoLockGuard(FifoMutex &mutex, const CancellationToken &token = {}) : m_mutex(&mutex)
    {
        m_mutex->lock(token);
    }
    FifoLockGuard(FifoLockGuard &&other) noexcept : m_mutex(other.m_mutex) { other.m_mutex = nullptr; }
    FifoLockGuard(const FifoLockGuard &) = delete;
    FifoLockGuard &operator=(const FifoLockGuard &) = delete;
    FifoLockGuard &operator=(FifoLockGuard &&) = delete;
    ~FifoLockGuard() { release(); }

    void release()
    {
        if (m_mutex)
            m_mutex->unlock();
        m_mutex = nullptr;
    }

private:
    FifoMutex *m_mutex;
};

} // namespace brindlemoor
