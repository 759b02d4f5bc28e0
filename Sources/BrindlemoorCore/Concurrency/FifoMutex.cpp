#include "Concurrency/FifoMutex.h"

#include <algorithm>

namespace brindlemoor {

void FifoMutex::lock()
{
    lock(CancellationToken());
}

void FifoMutex::lock(const CancellationToken &token)
{
    std::unique_lock guard(m_mutex);
    if (!m_held && m_queue.empty()) {
        m_held = true;
        return;
    }
    token.throwIfCancelled();
    Waiter self;
    m_queue.push_back(&self);
    m_granted.wait(guard, token.stopToken(), [&] { return self.granted; });
    if (self.granted)
        return; // ownership was handed over, even if cancellation raced with it
    m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &self));
    throw CancelledError();
}

bool FifoMutex::try_lock()
{
    std::lock_guard guard(m_mutex);
    if (m_held || !m_queue.empty())
        return false;
    m_held = true;
    return true;
}

void FifoMutex::unlock()
{
    {
        std::lock_guard guard(m_mutex);
        if (m_queue.empty()) {
            m_held = false;
            return;
        }
        // Hand the lock straight to the oldest waiter so no newcomer can overtake it.
        m_queue.front()->granted = true;
        m_queue.pop_front();
    }
    m_granted.notify_all();
}

bool FifoMutex::isLocked() const
{
    std::lock_guard guard(m_mutex);
    return m_held;
}

int FifoMutex::waiterCount() const
{
    std::lock_guard guard(m_mutex);
    return static_cast<int>(m_queue.size());
}

} // namespace brindlemoor
