#include "Watcher/WatcherQueue.h"

#include "Platform/BrindlemoorLog.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace brindlemoor {

struct ThreadWatcherQueue::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::multimap<Clock::time_point, Job> jobs; // equal times keep their arrival order
    bool shuttingDown = false;
    std::thread thread;
    std::thread::id threadId;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (shuttingDown)
                return;
            if (jobs.empty()) {
                changed.wait(lock);
                continue;
            }
            const auto first = jobs.begin();
            if (first->first > Clock::now()) {
                changed.wait_until(lock, first->first);
                continue;
            }
            Job job = std::move(first->second);
            jobs.erase(first);
            lock.unlock();
            // The top of the queue's thread: a job's error has no caller to go to, so it is logged
            // and the queue goes on with the next job.
            try {
                job();
            } catch (const std::exception &error) {
                BrindlemoorLog::git().error(QStringLiteral("A watcher job failed: %1"),
                                            {LogValue::publicValue(QString::fromUtf8(error.what()))});
            } catch (...) {
                BrindlemoorLog::git().error(QStringLiteral("A watcher job failed"));
            }
            // What the job held may be the last reference to the queue's owner: let go unlocked.
            job = nullptr;
            lock.lock();
        }
    }
};

ThreadWatcherQueue::ThreadWatcherQueue(const QString &label) : m_state(std::make_shared<State>())
{
    // Thread names hold 15 bytes: keep the label's last part.
    QByteArray name = label.section(QLatin1Char('.'), -1).toUtf8().left(15);
    m_state->thread = std::thread([state = m_state, name] {
        pthread_setname_np(pthread_self(), name.constData());
        state->run();
    });
    m_state->threadId = m_state->thread.get_id();
}

ThreadWatcherQueue::~ThreadWatcherQueue()
{
    std::multimap<Clock::time_point, Job> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->shuttingDown = true;
        dropped.swap(m_state->jobs);
    }
    m_state->changed.notify_all();
    if (std::this_thread::get_id() == m_state->threadId)
        m_state->thread.detach(); // the running job returns into a loop that sees the shutdown
    else
        m_state->thread.join();
}

WatcherQueue::Clock::time_point ThreadWatcherQueue::now() const
{
    return Clock::now();
}

void ThreadWatcherQueue::async(Job job)
{
    asyncAt(Clock::now(), std::move(job));
}

void ThreadWatcherQueue::asyncAt(Clock::time_point when, Job job)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->shuttingDown)
            return;
        m_state->jobs.emplace(when, std::move(job));
    }
    m_state->changed.notify_all();
}

void ThreadWatcherQueue::sync(const Job &job)
{
    if (std::this_thread::get_id() == m_state->threadId) {
        job();
        return;
    }
    // The promise lives in the job, so a job dropped unrun breaks it instead of leaving us waiting.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    async([&job, done] {
        try {
            job();
            done->set_value();
        } catch (...) {
            // Carried to the waiting caller, which rethrows it.
            done->set_exception(std::current_exception());
        }
    });
    finished.get();
}

} // namespace brindlemoor
