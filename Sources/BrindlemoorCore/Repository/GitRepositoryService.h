#pragma once
// The per-repository facade over git: opening and closing one repository, and one topic class per
// concern for every read and local write of it. Writes go through the common git directory's
// coordinator and, where undoable, the undo engine, which the topics share through the service.

#include "Concurrency/CancellationToken.h"
#include "Git/CommonDirCoordinator.h"
#include "Git/RepositoryContext.h"
#include "Repository/PushSafeguards.h"
#include "Repository/RepoSummaryStatus.h"
#include "Repository/RepositoryArchive.h"
#include "Repository/RepositoryBranches.h"
#include "Repository/RepositoryCommits.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RepositoryHistory.h"
#include "Repository/RepositoryIdentity.h"
#include "Repository/RepositoryIgnore.h"
#include "Repository/RepositoryPicks.h"
#include "Repository/RepositoryPush.h"
#include "Repository/RepositoryReads.h"
#include "Repository/RepositoryRemotes.h"
#include "Repository/RepositoryStaging.h"
#include "Repository/RepositoryStashes.h"
#include "Repository/RepositoryStatus.h"
#include "Repository/RepositoryTags.h"
#include "Repository/RepositoryTypes.h"
#include "Repository/RepositoryUndo.h"
#include "Repository/RepositoryWorktrees.h"
#include "Repository/RevListCountCache.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace brindlemoor {

class BrindlemoorStore;
class GitRunner;
class UndoManagerEngine;

class GitRepositoryService final {
public:
    static constexpr qint64 diffHardCapBytes = brindlemoor::diffHardCapBytes;
    static constexpr qsizetype revListCountCacheCapacity = 256;
    static constexpr qint64 undoSnapshotFileLimitBytes = 268'435'456;
    static constexpr int undoRetentionDays = 30;

    // Fields never change after this; a fresh status gate and count cache come with every service.
    GitRepositoryService(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                         std::shared_ptr<CommonDirCoordinator> coordinator,
                         std::shared_ptr<UndoManagerEngine> undoEngine, std::shared_ptr<BrindlemoorStore> store);
    GitRepositoryService(const GitRepositoryService &) = delete;
    GitRepositoryService &operator=(const GitRepositoryService &) = delete;

    // Resolves the repository of `path` (a folder or a file in it), takes the process-wide
    // coordinator of its common git directory, and starts pruning old undo records in the
    // background. Throws GitError::invalidRepository and the runner's errors.
    [[nodiscard]] static std::shared_ptr<GitRepositoryService> open(const QString &path,
                                                                    std::shared_ptr<const GitRunner> runner,
                                                                    std::shared_ptr<BrindlemoorStore> store,
                                                                    const QString &undoPayloadDirectory,
                                                                    const CancellationToken &token = {});
    // The same for a repository whose location is already resolved.
    [[nodiscard]] static std::shared_ptr<GitRepositoryService> open(const RepositoryContext &context,
                                                                    std::shared_ptr<const GitRunner> runner,
                                                                    std::shared_ptr<BrindlemoorStore> store,
                                                                    const QString &undoPayloadDirectory);
    // Returns the folder's standardised path.
    static QString initRepository(const QString &folder, const QString &defaultBranch, const GitRunner &runner,
                                  const CancellationToken &token = {});
    // Returns the destination's standardised path; git creates the destination itself. With
    // `progress`, git's progress lines go to it while the clone runs.
    static QString clone(const QString &url, const QString &destination, const GitRunner &runner,
                         const CancellationToken &token = {},
                         const std::function<void(const QString &line)> &progress = {});
    // The home list's line for one bookmark; nothing for a missing folder or a failing status.
    [[nodiscard]] static std::optional<RepoSummaryStatus> quickSummary(const QString &folder, const GitRunner &runner,
                                                                       const CancellationToken &token = {});

    // Blocks until the undo prune that `open` started has ended; nothing to wait for otherwise. For
    // callers that need the repository quiet, such as tests.
    void waitForStartupPrune() const;
    // Stops the shared object reader; harmless to repeat or to use the service afterwards.
    void close();
    // Turns on the untracked cache (and, where git has one built in, the file-system monitor) and
    // writes a commit-graph; every step is tried. Returns one text per step git refused, none when
    // all succeeded.
    QStringList optimizeRepoForSpeed(const CancellationToken &token = {});
    // Whether git has a file-system monitor of its own on this platform, which the optimisation turns on.
    [[nodiscard]] static bool hasBuiltInFileSystemMonitor();
    // The absolute path of `relativePath` inside the worktree; GitError::operationFailed when it is
    // empty, absolute, climbs out, names the root itself or escapes through a linked folder.
    [[nodiscard]] QString validatedWorktreePath(const QString &relativePath) const;

    [[nodiscard]] const RepositoryContext &context() const { return m_core.context; }
    // Tickets for the refresh cycle; the service never consults it itself.
    [[nodiscard]] GenerationGate &statusGeneration() const { return m_core.statusGeneration; }
    [[nodiscard]] RevListCountCache &revListCountCache() const { return m_core.revListCountCache; }

    [[nodiscard]] RepositoryStatus &status() { return m_status; }
    [[nodiscard]] const RepositoryStatus &status() const { return m_status; }
    [[nodiscard]] RepositoryReads &reads() { return m_reads; }
    [[nodiscard]] const RepositoryReads &reads() const { return m_reads; }
    [[nodiscard]] RepositoryStaging &staging() { return m_staging; }
    [[nodiscard]] const RepositoryStaging &staging() const { return m_staging; }
    [[nodiscard]] RepositoryCommits &commits() { return m_commits; }
    [[nodiscard]] const RepositoryCommits &commits() const { return m_commits; }
    [[nodiscard]] RepositoryBranches &branches() { return m_branches; }
    [[nodiscard]] const RepositoryBranches &branches() const { return m_branches; }
    [[nodiscard]] RepositoryWorktrees &worktrees() { return m_worktrees; }
    [[nodiscard]] const RepositoryWorktrees &worktrees() const { return m_worktrees; }
    [[nodiscard]] RepositoryStashes &stashes() { return m_stashes; }
    [[nodiscard]] const RepositoryStashes &stashes() const { return m_stashes; }
    [[nodiscard]] RepositoryRemotes &remotes() { return m_remotes; }
    [[nodiscard]] const RepositoryRemotes &remotes() const { return m_remotes; }
    [[nodiscard]] RepositoryPush &pushes() { return m_pushes; }
    [[nodiscard]] const RepositoryPush &pushes() const { return m_pushes; }
    [[nodiscard]] RepositoryTags &tags() { return m_tags; }
    [[nodiscard]] const RepositoryTags &tags() const { return m_tags; }
    [[nodiscard]] RepositoryPicks &picks() { return m_picks; }
    [[nodiscard]] RepositoryIgnore &ignore() { return m_ignore; }
    [[nodiscard]] RepositoryArchive &archive() { return m_archive; }
    [[nodiscard]] RepositoryIdentity &identity() { return m_identity; }
    [[nodiscard]] const RepositoryIdentity &identity() const { return m_identity; }
    [[nodiscard]] const RepositoryHistory &history() const { return m_history; }
    [[nodiscard]] RepositoryUndo &undo() { return m_undo; }
    [[nodiscard]] const RepositoryUndo &undo() const { return m_undo; }
    [[nodiscard]] const PushSafeguards &safeguards() const { return m_safeguards; }

private:
    // For tests of what `open` builds; nothing else reaches the core from outside.
    friend struct RepositoryServiceInspector;

    RepositoryCore m_core;
    RepositoryStatus m_status{m_core};
    RepositoryReads m_reads{m_core};
    RepositoryStaging m_staging{m_core, m_status};
    RepositoryCommits m_commits{m_core};
    RepositoryBranches m_branches{m_core, m_status};
    RepositoryWorktrees m_worktrees{m_core};
    RepositoryStashes m_stashes{m_core};
    RepositoryRemotes m_remotes{m_core};
    RepositoryPush m_pushes{m_core, m_remotes};
    RepositoryTags m_tags{m_core};
    RepositoryPicks m_picks{m_core};
    RepositoryIgnore m_ignore{m_core};
    RepositoryArchive m_archive{m_core};
    RepositoryIdentity m_identity{m_core};
    RepositoryHistory m_history{m_core, m_status};
    RepositoryUndo m_undo{m_core};
    PushSafeguards m_safeguards{m_core.context, m_core.runner};
    std::shared_future<void> m_startupPrune; // set by `open` before anyone else sees the service
};

} // namespace brindlemoor
