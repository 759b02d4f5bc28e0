/*
 * Runs jobs on a pool under one shared stop source and keeps a single error for the thread that
 * waits. Spawning counts a job in, its wrapper on the pool records a failure and counts it out,
 * and waiting blocks until the count is zero.
 */
#include "Concurrency/TaskGroup.h"

#include <utility>

namespace brindlemoor {

TaskGroup::TaskGroup(const CancellationToken &parent, ThreadPool &pool) : m_pool(pool), m_source(parent) {}

TaskGroup::~TaskGroup()
{
    m_source.cancel();
    waitForAll();
}

void TaskGroup::spawn(std::function<void(const CancellationToken &)> job)
{
    {
        // Counted before queuing, so a wait that follows cannot see zero while this job is still
        // pending.
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    m_pool.submit([this, job = std::move(job)] {
        const CancellationToken token = m_source.token();
        std::exception_ptr error;
        bool cancellation = false;
        try {
            token.throwIfCancelled();
            job(token);
        } catch (const CancelledError &) {
            error = std::current_exception();
            cancellation = true;
        } catch (...) {
            // Carried to the thread that waits for the group, which rethrows it.
            error = std::current_exception();
        }
        if (error && !cancellation)
            m_source.cancel();
        std::lock_guard lock(m_mutex);
        // A real failure wins over the cancellations it caused in its siblings.
        if (error && (!m_firstError || (m_firstErrorIsCancellation && !cancellation))) {
            m_firstError = error;
            m_firstErrorIsCancellation = cancellation;
        }
        // Notified with the mutex held, because the waiter may destroy the group once it sees
        // zero.
        if (--m_running == 0)
            m_done.notify_all();
    });
}

void TaskGroup::waitForAll()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
}

void TaskGroup::wait()
{
    waitForAll();
    std::exception_ptr error;
    {
        std::lock_guard lock(m_mutex);
        // Taken out, so a second wait does not rethrow the same error.
        error = std::exchange(m_firstError, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
    m_source.token().throwIfCancelled();
}

} // namespace brindlemoor
