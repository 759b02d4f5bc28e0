#include "Concurrency/ThreadPool.h"

#include <algorithm>

#include <sched.h>

namespace brindlemoor {

ThreadPool::ThreadPool(std::string name, std::size_t maxThreads, std::chrono::milliseconds idleTimeout, Wake wake)
    : m_name(std::move(name)), m_maxThreads(std::max<std::size_t>(1, maxThreads)), m_idleTimeout(idleTimeout),
      m_wakePolicy(wake)
{
}

ThreadPool::~ThreadPool()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
    m_exited.wait(lock, [this] { return m_threads == 0; });
}

void ThreadPool::submit(std::function<void()> job)
{
    bool wokeWorker = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // A new thread whenever the queued jobs outnumber the idle workers: a job that waits for one
        // it queued must never wait behind itself.
        if (m_jobs.size() > m_idle && m_threads < m_maxThreads) {
            ++m_threads;
            std::thread([this] { workerLoop(); }).detach();
        } else {
            m_wake.notify_one();
            wokeWorker = m_idle > 0;
        }
    }
    // Unlocked, so the woken worker can take the job at once. A new thread is placed on an idle
    // processor, so only a woken worker needs this.
    if (wokeWorker && m_wakePolicy == Wake::yieldToWorker)
        sched_yield();
}

bool ThreadPool::waitUntilIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_rested.wait_for(lock, limit, [this] { return isAtRest(); });
}

std::size_t ThreadPool::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

void ThreadPool::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_stopping)
                break;
            ++m_idle;
            if (isAtRest())
                m_rested.notify_all();
            const bool woke = m_wake.wait_for(lock, m_idleTimeout, [this] { return !m_jobs.empty() || m_stopping; });
            --m_idle;
            if (!woke)
                break; // idle too long: let the pool shrink
            continue;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The top of a pool thread, with no one to hand an error to: jobs report their own
            // (through futures, task groups and channels), and one that lets an error escape must
            // not end the process.
        }
        // What the job holds goes away unlocked: its last reference may queue work on this pool.
        job = nullptr;
        lock.lock();
    }
    --m_threads;
    if (m_threads == 0)
        m_exited.notify_all();
    if (isAtRest())
        m_rested.notify_all();
}

ThreadPool &ThreadPool::io()
{
    static auto *pool = new ThreadPool("io", 512, std::chrono::seconds(30), Wake::yieldToWorker);
    return *pool;
}

ThreadPool &ThreadPool::background()
{
    static auto *pool =
        new ThreadPool("background", std::max(2u, std::thread::hardware_concurrency()), std::chrono::seconds(30));
    return *pool;
}

} // namespace brindlemoor
