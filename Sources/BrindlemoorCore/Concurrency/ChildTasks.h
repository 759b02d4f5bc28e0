#pragma once
// Jobs of one operation (the git runs of one service call) started together and awaited in the
// operation's order, each with its result; a failure cancels and waits for the rest before it
// leaves, and nothing outlives the scope.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/ThreadPool.h"

#include <functional>
#include <future>
#include <type_traits>
#include <utility>
#include <vector>

namespace brindlemoor {

class ChildTasks final {
public:
    explicit ChildTasks(const CancellationToken &parent) : m_source(parent) {}
    ChildTasks(const ChildTasks &) = delete;
    ChildTasks &operator=(const ChildTasks &) = delete;
    ~ChildTasks() { cancelAndWait(); }

    // `job` gets a token that this scope cancels.
    template <typename Job>
    auto spawn(Job &&job) -> std::shared_future<std::invoke_result_t<Job &, const CancellationToken &>>
    {
        auto future = ThreadPool::io()
                          .async([job = std::forward<Job>(job), token = m_source.token()]() mutable {
                              return job(token);
                          })
                          .share();
        m_waits.emplace_back([future] { future.wait(); });
        return future;
    }

    template <typename T>
    T await(const std::shared_future<T> &future)
    {
        try {
            if constexpr (std::is_void_v<T>)
                future.get();
            else
                return future.get();
        } catch (...) {
            // Passed on unchanged, once the siblings have stopped.
            cancelAndWait();
            throw;
        }
    }

    void cancelAndWait() noexcept
    {
        m_source.cancel();
        for (const auto &wait : m_waits)
            wait();
        m_waits.clear();
    }

private:
    CancellationSource m_source;
    std::vector<std::function<void()>> m_waits;
};

} // namespace brindlemoor
