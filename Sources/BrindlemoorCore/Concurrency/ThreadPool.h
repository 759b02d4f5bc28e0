#pragma once
// Worker pools. The I/O pool is elastic: its jobs block on child processes and may wait for jobs
// they queued themselves, so it adds a thread whenever none is idle (up to a high ceiling) instead
// of letting such waits starve a small machine. The background pool is bounded to the core count,
// for CPU work that never waits on other jobs.
//
// A worker woken for a job may be put on the processor of the thread that queued it (a kernel that
// packs work onto busy processors does so even with others idle), and there it waits until that
// thread blocks: milliseconds for a GUI thread building a window. A pool whose jobs start a child
// or block soon after they start (the I/O pool) has the queuing thread give up its processor once
// after waking a worker, so the job starts first; elsewhere that costs one system call.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace brindlemoor {

class ThreadPool final {
public:
    enum class Wake { queue, yieldToWorker };
    ThreadPool(std::string name, std::size_t maxThreads, std::chrono::milliseconds idleTimeout,
               Wake wake = Wake::queue);
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;
    ~ThreadPool(); // finishes queued jobs, then joins

    void submit(std::function<void()> job);

    template <class F>
    auto async(F &&function) -> std::future<std::invoke_result_t<F>>
    {
        using Result = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(function));
        auto future = task->get_future();
        submit([task] { (*task)(); });
        return future;
    }

    // Waits until no job is queued or running, at most `limit`; true when the pool came to rest.
    // The program's end waits so that no job still runs while the process's statics are destroyed.
    [[nodiscard]] bool waitUntilIdle(std::chrono::milliseconds limit);

    [[nodiscard]] std::size_t threadCount() const;
    [[nodiscard]] std::size_t maxThreads() const { return m_maxThreads; }
    [[nodiscard]] const std::string &name() const { return m_name; }

    // The process-wide pools; they live until the process ends.
    static ThreadPool &io();
    static ThreadPool &background();

private:
    void workerLoop();
    [[nodiscard]] bool isAtRest() const { return m_jobs.empty() && m_idle == m_threads; }

    const std::string m_name;
    const std::size_t m_maxThreads;
    const std::chrono::milliseconds m_idleTimeout;
    const Wake m_wakePolicy;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_exited;
    std::condition_variable m_rested;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_threads = 0;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

} // namespace brindlemoor
