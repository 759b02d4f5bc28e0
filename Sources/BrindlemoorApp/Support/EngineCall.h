#pragma once
// Runs one synchronous, throwing engine call on the I/O pool and hands its outcome to a receiver on
// the GUI thread: nothing once the receiver is gone, a cancellation (never an error) once its token
// is cancelled, and nothing but `whenDropped` once the load it belongs to is no longer current.
// Beside it: the combined reads of one screen in one task group, a call made on the current thread
// (a stream's reader), and the fire-and-forget upkeep whose failure nobody waits for.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/ThreadPool.h"
#include "Support/ErrorText.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace brindlemoor {

// What a call ended with: a value, the readable text of its failure, or neither when it was cancelled.
template <class T>
struct EngineOutcome {
    std::optional<T> value;
    std::optional<QString> error;

    [[nodiscard]] bool succeeded() const { return value.has_value(); }
    [[nodiscard]] bool cancelled() const { return !value && !error; }
};

struct EngineCallOptions {
    CancellationToken token;
    // Asked on the GUI thread before delivery: the load generation (and service) it belongs to is still
    // the current one.
    std::function<bool()> isCurrent;
    // Runs instead of the delivery when `isCurrent` says no, for clean-up that every ending needs.
    std::function<void()> whenDropped;

    [[nodiscard]] static EngineCallOptions cancelledBy(const CancellationToken &token)
    {
        EngineCallOptions options;
        options.token = token;
        return options;
    }
    [[nodiscard]] static EngineCallOptions currentWhile(std::function<bool()> isCurrent)
    {
        EngineCallOptions options;
        options.isCurrent = std::move(isCurrent);
        return options;
    }
};

namespace EngineCall {

template <class Work>
using ResultOf = std::invoke_result_t<Work &, const CancellationToken &>;
template <class Work>
using ValueOf = std::conditional_t<std::is_void_v<ResultOf<Work>>, std::monostate, ResultOf<Work>>;

// `work` runs on the I/O pool with the options' token; `deliver` receives EngineOutcome<ValueOf<Work>>.
template <class Work, class Deliver>
void start(QObject *receiver, Work work, Deliver deliver, EngineCallOptions options = {})
{
    using Value = ValueOf<Work>;
    QPointer<QObject> guard(receiver);
    ThreadPool::io().submit([guard, work = std::move(work), deliver = std::move(deliver),
                             options = std::move(options)]() mutable {
        EngineOutcome<Value> outcome;
        try {
            if constexpr (std::is_void_v<ResultOf<Work>>) {
                work(options.token);
                outcome.value.emplace();
            } else {
                outcome.value.emplace(work(options.token));
            }
        } catch (...) {
            outcome.error = ErrorText::of(std::current_exception());
        }
        // The application object lives on the GUI thread for the whole run; the receiver may not.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, outcome = std::move(outcome), deliver = std::move(deliver),
             options = std::move(options)]() mutable {
                if (!guard)
                    return;
                if (options.token.isCancelled()) {
                    outcome.value.reset();
                    outcome.error.reset();
                }
                if (options.isCurrent && !options.isCurrent()) {
                    if (options.whenDropped)
                        options.whenDropped();
                    return;
                }
                deliver(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

// Runs `work` here and now, on the calling thread, with the outcome rule of start(): for a worker that
// is already off the GUI thread. A cancellation yields neither value nor error.
template <class Work>
[[nodiscard]] EngineOutcome<ValueOf<Work>> runHere(Work work, const CancellationToken &token)
{
    EngineOutcome<ValueOf<Work>> outcome;
    try {
        if constexpr (std::is_void_v<ResultOf<Work>>) {
            work(token);
            outcome.value.emplace();
        } else {
            outcome.value.emplace(work(token));
        }
    } catch (...) {
        outcome.error = ErrorText::of(std::current_exception());
    }
    return outcome;
}

// Several reads that make one screen, run at once in one task group from inside an engine call's
// work: the first failure cancels the others and is rethrown once all have ended.
template <class... Reads>
void readTogether(const CancellationToken &token, Reads &&...reads)
{
    TaskGroup group(token);
    (group.spawn(std::forward<Reads>(reads)), ...);
    group.wait();
}

// Upkeep that nobody waits for and whose failure changes nothing shown: on the I/O pool when it
// stops a child or waits on a lock, else on the background pool, out of the way of what is shown.
enum class UpkeepPool { io, background };
template <class Work>
void startUpkeep(UpkeepPool pool, Work work)
{
    ThreadPool &threads = pool == UpkeepPool::io ? ThreadPool::io() : ThreadPool::background();
    threads.submit([work = std::move(work)]() mutable {
        (void)runHere([&](const CancellationToken &token) { work(token); }, CancellationToken());
    });
}

// Waits, at most `limit` for each pool, until no engine call is queued or running; false when one
// still runs. The program's end asks this after its windows are gone, so that nothing still runs
// while the process's statics are destroyed.
[[nodiscard]] inline bool waitUntilAllEnded(std::chrono::milliseconds limit)
{
    return ThreadPool::io().waitUntilIdle(limit) && ThreadPool::background().waitUntilIdle(limit);
}

} // namespace EngineCall

} // namespace brindlemoor
