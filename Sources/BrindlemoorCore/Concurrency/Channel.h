#pragma once
// A stream of values from a producer thread to one consumer: `next()` blocks until a value, the end
// or the producer's error arrives. A bounded channel makes a fast producer wait for a slow consumer;
// a consumer that stops calls `cancel()`, which makes the producer's `send` fail and runs its hook.

#include "Concurrency/CancellationToken.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace brindlemoor {

template <class T>
class Channel final {
public:
    // capacity 0 means unbounded.
    explicit Channel(std::size_t capacity = 0) : m_capacity(capacity) {}
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    // Producer side. Blocks while the channel is full; false when the consumer cancelled, the
    // channel was closed, or `token` was cancelled while waiting for room.
    bool send(T value, const CancellationToken &token = {})
    {
        std::unique_lock lock(m_mutex);
        if (m_capacity > 0) {
            m_changed.wait(lock, token.stopToken(),
                           [&] { return m_cancelled || m_closed || m_items.size() < m_capacity; });
        }
        if (m_cancelled || m_closed || token.isCancelled())
            return false;
        m_items.push_back(std::move(value));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    // Ends the stream after the values already sent; `error` (when set) is thrown by `next()` then.
    void close(std::exception_ptr error = nullptr)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            m_closed = true;
            m_error = std::move(error);
        }
        m_changed.notify_all();
    }

    // Consumer side. The next value, or nothing at the end; rethrows the producer's error after the
    // last value; throws CancelledError when `token` is cancelled while waiting.
    std::optional<T> next(const CancellationToken &token = {})
    {
        bool cancelled = false;
        std::optional<T> value = next(token, cancelled);
        if (cancelled)
            throw CancelledError();
        return value;
    }

    // The same, for a consumer's wrapper that decides itself what a cancelled `token` means: then
    // nothing is taken and `cancelled` is set.
    std::optional<T> next(const CancellationToken &token, bool &cancelled)
    {
        cancelled = token.isCancelled(); // a consumer that gave up takes nothing more, even if values wait
        if (cancelled)
            return std::nullopt;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, token.stopToken(), [&] { return !m_items.empty() || m_closed || m_cancelled; });
        if (!m_items.empty()) {
            T value = std::move(m_items.front());
            m_items.pop_front();
            lock.unlock();
            m_changed.notify_all();
            return value;
        }
        if (m_closed && m_error) {
            auto error = m_error;
            m_error = nullptr; // thrown once
            std::rethrow_exception(error);
        }
        if (m_closed || m_cancelled)
            return std::nullopt;
        cancelled = true;
        return std::nullopt;
    }

    // Consumer side, without waiting: the next value when one is queued; nothing otherwise, the end
    // and the producer's error included, which `next()` still reports.
    std::optional<T> tryNext()
    {
        std::unique_lock lock(m_mutex);
        if (m_items.empty())
            return std::nullopt;
        T value = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return value;
    }

    // The consumer gives up: queued values are dropped, producers are told, the hook runs once.
    void cancel()
    {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;
            m_cancelled = true;
            m_items.clear();
            hook = std::move(m_onCancel);
        }
        m_changed.notify_all();
        if (hook)
            hook();
    }

    // Runs when the consumer cancels (at once when it already has).
    void setOnCancel(std::function<void()> hook)
    {
        std::unique_lock lock(m_mutex);
        if (m_cancelled) {
            lock.unlock();
            hook();
            return;
        }
        m_onCancel = std::move(hook);
    }

    [[nodiscard]] bool isCancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    [[nodiscard]] bool isClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }
    [[nodiscard]] std::size_t queuedCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<T> m_items;
    bool m_closed = false;
    bool m_cancelled = false;
    std::exception_ptr m_error;
    std::function<void()> m_onCancel;
};

} // namespace brindlemoor
