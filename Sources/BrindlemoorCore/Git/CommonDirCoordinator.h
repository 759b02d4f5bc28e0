#pragma once
// Per-repository coordination shared by every window and worktree of one common git directory:
// one mutation at a time and one fetch at a time, each first come first served, and the
// repository's object reader; the process-wide registry of coordinators; and a generation gate
// that lets only the newest of overlapping loads be applied.

#include "Concurrency/FifoMutex.h"
#include "Git/CatFileBatchWorker.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace brindlemoor {

class GitRunner;

class CommonDirCoordinator final {
public:
    static constexpr int maxCachedObjects = 512;

    // Holds the mutation slot for one scope; `release()` gives it up early. Must not outlive the
    // coordinator (registry coordinators live as long as the process).
    using MutationLock = FifoLockGuard;

    // The runner is shared: the object reader starts its children with it long after this call.
    CommonDirCoordinator(const QString &commonGitDir, std::shared_ptr<const GitRunner> runner);
    ~CommonDirCoordinator();
    CommonDirCoordinator(const CommonDirCoordinator &) = delete;
    CommonDirCoordinator &operator=(const CommonDirCoordinator &) = delete;

    [[nodiscard]] const QString &commonGitDir() const { return m_commonGitDir; }
    [[nodiscard]] const std::shared_ptr<const GitRunner> &runner() const { return m_runner; }

    // Waits for the mutation slot, in order of asking. Waiting is deliberately not cancellable: a
    // cancelled caller keeps its place and meets its cancellation in the work it then runs. The
    // slot is not re-entrant; work inside a mutation that needs the slot for itself goes through
    // withMutationLockReleased.
    [[nodiscard]] MutationLock lockMutation() { return MutationLock(m_mutationSlot); }

    template <typename Body>
    std::invoke_result_t<Body> withSerializedMutation(Body &&body)
    {
        const MutationLock lock = lockMutation();
        return std::invoke(std::forward<Body>(body));
    }

    // For a caller that holds the mutation slot: gives it up while `body` runs and takes it back
    // afterwards, whether the body returned or threw, waiting behind everyone who asked meanwhile.
    template <typename Body>
    std::invoke_result_t<Body> withMutationLockReleased(Body &&body)
    {
        const SlotReleased released(m_mutationSlot);
        return std::invoke(std::forward<Body>(body));
    }

    template <typename Body>
    std::invoke_result_t<Body> withSerializedFetch(Body &&body)
    {
        const FifoLockGuard lock(m_fetchSlot);
        return std::invoke(std::forward<Body>(body));
    }

    // See CatFileBatchWorker::readObject; the reader is made on the first read.
    std::optional<GitObjectPayload> readObject(const QString &name, const QString &worktree = {});
    // Stops the reader's child, empties its cache and drops it; the next read makes a new one.
    void shutdown();
    [[nodiscard]] std::optional<qint32> catFileWorkerProcessIdentifier() const;
    [[nodiscard]] bool isMutationActive() const { return m_mutationSlot.isLocked(); }
    // How many callers wait for the mutation slot, for diagnostics and tests.
    [[nodiscard]] int mutationWaiterCount() const { return m_mutationSlot.waiterCount(); }
    [[nodiscard]] int fetchWaiterCount() const { return m_fetchSlot.waiterCount(); }

private:
    class SlotReleased final {
    public:
        explicit SlotReleased(FifoMutex &slot) : m_slot(slot) { m_slot.unlock(); }
        SlotReleased(const SlotReleased &) = delete;
        SlotReleased &operator=(const SlotReleased &) = delete;
        ~SlotReleased() { m_slot.lock(); }

    private:
        FifoMutex &m_slot;
    };

    const QString m_commonGitDir;
    const std::shared_ptr<const GitRunner> m_runner;
    FifoMutex m_mutationSlot;
    FifoMutex m_fetchSlot;
    mutable std::mutex m_readerMutex; // guards m_batchWorker only; never held during a read
    std::shared_ptr<CatFileBatchWorker> m_batchWorker;
};

// The one table that hands every window and worktree of a repository the same coordinator.
class CommonDirRegistry final {
public:
    CommonDirRegistry() = default;
    CommonDirRegistry(const CommonDirRegistry &) = delete;
    CommonDirRegistry &operator=(const CommonDirRegistry &) = delete;

    // The process-wide instance, made on first use and never destroyed.
    static CommonDirRegistry &shared();

    // The coordinator of the standardised `commonGitDir`, made with `runner` on the first request;
    // later requests get that one, whatever runner they pass. Coordinators are never removed.
    std::shared_ptr<CommonDirCoordinator> coordinator(const QString &commonGitDir,
                                                      std::shared_ptr<const GitRunner> runner);

private:
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<CommonDirCoordinator>> m_coordinators;
};

// Increasing tickets; a load applies its result only while its ticket is still the newest.
class GenerationGate final {
public:
    GenerationGate() = default;
    quint64 nextGeneration() { return ++m_currentGeneration; }
    [[nodiscard]] bool isLatest(quint64 generation) const { return m_currentGeneration.load() == generation; }

private:
    std::atomic<quint64> m_currentGeneration{0};
};

} // namespace brindlemoor
