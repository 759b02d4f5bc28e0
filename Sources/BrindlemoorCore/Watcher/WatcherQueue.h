#pragma once
// The serial queue a repository watcher keeps its state on, with the clock its debounce reads: a
// thread of its own in the application, a hand-driven queue in tests.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace brindlemoor {

class WatcherQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    WatcherQueue() = default;
    WatcherQueue(const WatcherQueue &) = delete;
    WatcherQueue &operator=(const WatcherQueue &) = delete;
    virtual ~WatcherQueue() = default;

    [[nodiscard]] virtual Clock::time_point now() const = 0;
    // Jobs run one at a time, in order of their time, and in order of arrival at equal times.
    virtual void async(Job job) = 0;
    virtual void asyncAt(Clock::time_point when, Job job) = 0;
    // Runs `job` on the queue and waits for it; directly when the caller already runs on the queue.
    virtual void sync(const Job &job) = 0;
};

class ThreadWatcherQueue final : public WatcherQueue {
public:
    explicit ThreadWatcherQueue(const QString &label);
    // Drops the jobs not yet run. Safe from inside one of its own jobs: the thread then finishes that
    // job and ends by itself.
    ~ThreadWatcherQueue() override;

    [[nodiscard]] Clock::time_point now() const override;
    void async(Job job) override;
    void asyncAt(Clock::time_point when, Job job) override;
    void sync(const Job &job) override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace brindlemoor
