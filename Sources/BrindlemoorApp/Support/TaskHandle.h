#pragma once
// The handle of one background task of a state object: the cancellation every step of the task
// watches. Copies share the task; a default handle names no task.

#include "Concurrency/CancellationToken.h"

#include <memory>

namespace brindlemoor {

class TaskHandle final {
public:
    TaskHandle() = default;
    // A new task, not yet cancelled.
    [[nodiscard]] static TaskHandle start() { return TaskHandle(std::make_shared<CancellationSource>()); }

    [[nodiscard]] bool holdsTask() const noexcept { return m_source != nullptr; }
    // Nothing happens for a handle without a task or one already cancelled.
    void cancel() const
    {
        if (m_source)
            m_source->cancel();
    }
    [[nodiscard]] bool isCancelled() const noexcept { return m_source && m_source->isCancelled(); }
    // Never cancelled for a handle without a task.
    [[nodiscard]] CancellationToken token() const { return m_source ? m_source->token() : CancellationToken(); }

    // The same task.
    friend bool operator==(const TaskHandle &, const TaskHandle &) = default;

private:
    explicit TaskHandle(std::shared_ptr<CancellationSource> source) : m_source(std::move(source)) {}

    std::shared_ptr<CancellationSource> m_source;
};

} // namespace brindlemoor
