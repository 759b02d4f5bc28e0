#pragma once
// The per-repository facade over git for every everyday read and local write of one opened repository;
// writes go through the common git directory's coordinator and, where undoable, the undo engine.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "Diff/PatchStagingEngine.h"
#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"
#include "Git/GitStatusParser.h"
#include "Git/RepositoryContext.h"
#include "Git/WorkspaceTypes.h"
#include "Git/WorktreeParser.h"
#include "History/DiffOptions.h"
#include "History/HistoryLogStreamer.h"
#include "Repository/RepositoryParsers.h"
#include "Repository/RepositoryTypes.h"
#include "Repository/RevListCountCache.h"
#include "Repository/StashInfo.h"
#include "Undo/UndoManagerEngine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>

namespace brindlemoor {

class BrindlemoorStore;
class GitRunner;
class UndoManagerEngine;

class GitRepositoryService final {
public:
    // The byte limit the application passes to every diff read and to the stash patch export.
    static constexpr qint64 diffHardCapBytes = 33'554'432;
    static constexpr qsizetype revListCountCacheCapacity = 256;
    static constexpr qint64 undoSnapshotFileLimitBytes = 268'435'456;
    static constexpr int undoRetentionDays = 30;
    static constexpr qint64 historyBatchSize = 256;

    // Fields never change after this; a fresh status gate and count cache come with every service.
    GitRepositoryService(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                         std::shared_ptr<CommonDirCoordinator> coordinator,
                         std::shared_ptr<UndoManagerEngine> undoEngine, std::shared_ptr<BrindlemoorStore> store);
    GitRepositoryService(const GitRepositoryService &) = delete;
    GitRepositoryService &operator=(const GitRepositoryService &) = delete;

    // --- Lifecycle (GitRepositoryService.cpp) ---

    // Resolves the repository of `path` (a folder or a file in it), takes the process-wide
    // coordinator of its common git directory, and starts pruning old undo records in the
    // background. Throws GitError::invalidRepository and the runner's errors.
    [[nodiscard]] static std::shared_ptr<GitRepositoryService> open(const QString &path,
                                                                    std::shared_ptr<const GitRunner> runner,
                                                                    std::shared_ptr<BrindlemoorStore> store,
                                                                    const QString &undoPayloadDirectory,
                                                                    const CancellationToken &token = {});
    // Returns the folder's standardised path.
    static QString initRepository(const QString &folder, const QString &defaultBranch, const GitRunner &runner,
                                  const CancellationToken &token = {});
    // Returns the destination's standardised path; git creates the destination itself.
    static QString clone(const QString &url, const QString &destination, const GitRunner &runner,
                         const CancellationToken &token = {});
    // The home list's line for one bookmark; nothing for a missing folder or a failing status.
    [[nodiscard]] static std::optional<RepoSummaryStatus> quickSummary(const QString &folder, const GitRunner &runner,
                                                                       const CancellationToken &token = {});

    // Blocks until the undo prune that `open` started has ended; nothing to wait for otherwise. For
    // callers that need the repository quiet, such as tests.
    void waitForStartupPrune() const;
    // Stops the shared object reader; harmless to repeat or to use the service afterwards.
    void close();
    // Turns on the untracked cache and writes a commit-graph; every failure is ignored.
    void optimizeRepoForSpeed(const CancellationToken &token = {});
    // The absolute path of `relativePath` inside the worktree; GitError::operationFailed when it is
    // empty, absolute, climbs out, names the root itself or escapes through a linked folder.
    [[nodiscard]] QString validatedWorktreePath(const QString &relativePath) const;

    [[nodiscard]] const RepositoryContext &context() const { return m_context; }
    [[nodiscard]] const std::shared_ptr<const GitRunner> &runner() const { return m_runner; }
    [[nodiscard]] const std::shared_ptr<CommonDirCoordinator> &coordinator() const { return m_coordinator; }
    [[nodiscard]] const std::shared_ptr<UndoManagerEngine> &undoEngine() const { return m_undoEngine; }
    [[nodiscard]] const std::shared_ptr<BrindlemoorStore> &store() const { return m_store; }
    // Tickets for the refresh cycle; the service never consults it itself.
    [[nodiscard]] GenerationGate &statusGeneration() const { return m_statusGeneration; }
    [[nodiscard]] RevListCountCache &revListCountCache() const { return m_revListCountCache; }

    // --- Output parsers and argument guards, shared with other subsystems (RepositoryParsers.h) ---

    [[nodiscard]] static QString validateOptionSafeRef(const QString &value, const QString &label)
    {
        return GitOutputParsers::validateOptionSafeRef(value, label);
    }
    [[nodiscard]] static QStringList splitNullTerminated(QByteArrayView bytes)
    {
        return GitOutputParsers::splitNullTerminated(bytes);
    }
    [[nodiscard]] static NameStatusMap parseNameStatusZ(QByteArrayView bytes)
    {
        return GitOutputParsers::parseNameStatusZ(bytes);
    }
    [[nodiscard]] static QList<CommitFileStat> parseNumstatZ(QByteArrayView bytes, const NameStatusMap &statusMap)
    {
        return GitOutputParsers::parseNumstatZ(bytes, statusMap);
    }

    // --- Status and counts (RepositoryStatus.cpp) ---

    // Ahead and behind come from the count cache, not from git's status run.
    [[nodiscard]] RepositoryStatusSnapshot status(bool includeIgnored = false,
                                                  const CancellationToken &token = {}) const;
    // Never throws: 0 when the ref does not resolve or counting fails.
    [[nodiscard]] qint64 commitCount(const QString &ref, const CancellationToken &token = {}) const;
    // "refs/heads/<branch>", or nothing while HEAD is detached.
    [[nodiscard]] std::optional<QString> currentBranchFullRef(const CancellationToken &token = {}) const;
    // Never throws: (0, 0) when counting fails.
    [[nodiscard]] AheadBehind aheadBehind(const QString &headOID, const QString &upstreamOID,
                                          const CancellationToken &token = {}) const;

    // --- Listings (RepositoryListings.cpp) ---

    [[nodiscard]] QList<BranchInfo> listBranches(const CancellationToken &token = {}) const;
    [[nodiscard]] QList<TagInfo> listTags(const CancellationToken &token = {}) const;
    [[nodiscard]] QList<StashInfo> listStashes(const CancellationToken &token = {}) const;
    [[nodiscard]] QList<WorktreeInfo> listWorktrees(const CancellationToken &token = {}) const;
    [[nodiscard]] QList<RemoteInfo> listRemotes(const CancellationToken &token = {}) const;
    [[nodiscard]] QList<SubmoduleInfo> listSubmodules(const CancellationToken &token = {}) const;
    // Never throw: a failing read gives an empty set.
    [[nodiscard]] QSet<QString> pinnedBranches(const CancellationToken &token = {}) const;
    [[nodiscard]] QSet<QString> archivedBranches(const CancellationToken &token = {}) const;

    // --- Commit, tree and blob reads (RepositoryReads.cpp) ---

    [[nodiscard]] CommitDetail commitDetail(const QString &oid, const CancellationToken &token = {}) const;
    [[nodiscard]] DiffDocument diffCommitFile(const QString &oid, const QString &path,
                                              const std::optional<QString> &oldPath, const DiffOptions &options,
                                              qint64 maxBytes, const CancellationToken &token = {}) const;
    [[nodiscard]] DiffDocument diffCommit(const QString &oid, const DiffOptions &options, qint64 maxBytes,
                                          const CancellationToken &token = {}) const;
    // One folder of a commit's or tree's listing; `subpath` is "" for the root.
    [[nodiscard]] QList<GitTreeEntry> listTree(const QString &oid, const QString &subpath,
                                               const CancellationToken &token = {}) const;
    // A text preview of at most `maxBytes` bytes, or a notice for binary blobs and other objects;
    // "" for an object the repository does not hold.
    [[nodiscard]] QString readBlobText(const QString &oid, qint64 maxBytes, const CancellationToken &token = {}) const;
    // The history as row batches of 256; returns at once, errors arrive through the stream.
    [[nodiscard]] std::unique_ptr<HistoryRowStream> streamHistory(const std::optional<QString> &ref, bool allRefs,
                                                                  const std::optional<QString> &searchQuery,
                                                                  bool firstParentOnly, bool sortByDate,
                                                                  std::optional<qint64> maxCount) const;

    // --- Working-copy and stash diffs (RepositoryDiffs.cpp) ---

    // `path` absent: all files. `staged`: the index against HEAD instead of the files against the index.
    [[nodiscard]] DiffDocument diffWorkingCopy(const std::optional<QString> &path, bool staged,
                                               const DiffOptions &options, qint64 maxBytes,
                                               const CancellationToken &token = {}) const;
    [[nodiscard]] DiffDocument diffUntrackedFile(const QString &path, qint64 maxBytes,
                                                 const CancellationToken &token = {}) const;
    // The stash's files and its patch, the patch capped at `maxBytes` like every other diff.
    [[nodiscard]] StashDetail stashDetail(const StashInfo &stash, qint64 maxBytes = diffHardCapBytes,
                                          const CancellationToken &token = {}) const;
    // The whole patch, or GitError::operationFailed when it is larger than `maxBytes`.
    [[nodiscard]] QByteArray stashPatchData(const QString &oid, qint64 maxBytes,
                                            const CancellationToken &token = {}) const;

    // --- Branch marks and user identity (RepositoryMarks.cpp) ---

    void setBranchPinned(const QString &branch, bool pinned, const CancellationToken &token = {});
    void setBranchArchived(const QString &branch, bool archived, const CancellationToken &token = {});
    // Never throws: a value that cannot be read is empty.
    [[nodiscard]] UserIdentity readUserIdentity(const CancellationToken &token = {}) const;
    // An empty (or all-blank) value removes the repository's own setting.
    void setUserIdentity(const QString &name, const QString &email, const CancellationToken &token = {});

    // --- Staging, conflict sides, line staging, discarding and committing (RepositoryStaging.cpp,
    //     RepositoryCommits.cpp) ---
    // [writes-a: begin]
    // The side a conflicted file is settled with: index stage 2 (ours) or 3 (theirs).
    enum class ConflictResolutionSide { ours, theirs };

    // What the commit composer chose; the message goes to git untrimmed.
    struct CommitOptions {
        QString message;
        bool amend = false;
        bool signOff = false;
        bool gpgSign = false;
        bool noVerify = false;
    };

    // Whole-file index writes under the mutation lock; an empty list runs nothing.
    void stageFile(const QString &path, const CancellationToken &token = {});
    void stageFiles(const QStringList &paths, const CancellationToken &token = {});
    void stageAll(const CancellationToken &token = {});
    // `originalPath` is the old name of a staged rename; both names go back to HEAD's state.
    void unstageFile(const QString &path, const std::optional<QString> &originalPath = std::nullopt,
                     const CancellationToken &token = {});
    void unstageFiles(const QStringList &paths, const CancellationToken &token = {});
    void unstageAll(const CancellationToken &token = {});
    // Removes the paths from the index only, as one undoable step.
    UndoJournalingResult untrackFiles(const QStringList &paths, const CancellationToken &token = {});
    // Untracked files among the paths are stashed too; a blank message leaves git's default.
    void stashFiles(const QStringList &paths, const std::optional<QString> &message = std::nullopt,
                    const CancellationToken &token = {});
    // Adds one line to the common git directory's info/exclude unless it is already there.
    void appendToLocalExclude(const QString &pattern);

    // Takes one side for each path (removing it where that side deleted it), as one undoable step.
    void resolveConflict(const QStringList &paths, ConflictResolutionSide side, const CancellationToken &token = {});
    // Applies the selected lines of one hunk to the index or the working tree. GitError::staleIndex
    // when the guarded index entry is no longer `expectedIndexBlobOID` or the patch does not apply.
    void stageOrUnstageLines(const DiffDocument &document, qint64 hunkIndex, const QSet<qint64> &selectedLineIndices,
                             const std::optional<QString> &expectedIndexBlobOID,
                             const std::optional<QString> &overridePath, PatchStagingEngine::Mode mode,
                             const CancellationToken &token = {});

    UndoJournalingResult commit(const CommitOptions &options, const CancellationToken &token = {});
    // Restores tracked paths from the index and deletes the members of `untrackedPaths`, as one
    // undoable step; untracked paths are checked to stay inside the worktree before anything runs.
    UndoJournalingResult discardFiles(const QStringList &paths, const QSet<QString> &untrackedPaths,
                                      const CancellationToken &token = {});
    // [writes-a: end]

    // --- Branches, merge, rebase, worktrees, reset and stashes (RepositoryBranches.cpp,
    //     RepositoryWorktrees.cpp, RepositoryStashes.cpp) ---
    // [writes-b: begin]
    // The raw values are git's own options: "--soft", "--mixed", "--hard".
    enum class ResetMode { soft, mixed, hard };
    [[nodiscard]] static QString rawValue(ResetMode mode);
    [[nodiscard]] static std::optional<ResetMode> resetModeFromRawValue(const QString &raw);

    // GitError::invalidBranchName unless `git check-ref-format --branch` accepts the name.
    void validateBranchName(const QString &name, const CancellationToken &token = {}) const;
    // Each is one undoable step; the journal result carries its record (or why there is none).
    // Named with "struct" once, so the undo engine's header need not come into this one.
    struct UndoJournalingResult createBranch(const QString &name, const std::optional<QString> &startPoint,
                                             bool checkout, const CancellationToken &token = {});
    UndoJournalingResult checkoutBranch(const QString &name, const CancellationToken &token = {});
    UndoJournalingResult deleteBranch(const QString &name, bool force, const CancellationToken &token = {});
    UndoJournalingResult merge(const QString &branch, const CancellationToken &token = {});
    UndoJournalingResult rebase(const QString &onto, const CancellationToken &token = {});

    // A hard reset also journals the files it overwrites.
    UndoJournalingResult reset(const QString &target, ResetMode mode, const CancellationToken &token = {});
    void addWorktree(const QString &path, const QString &branch, bool createBranch,
                     const CancellationToken &token = {});
    void removeWorktree(const QString &path, bool force, const CancellationToken &token = {});

    // Stashes are named by commit id; a stash no longer in the list is reported, never replaced by
    // whatever now sits at its old position.
    void stashPush(const std::optional<QString> &message, bool includeUntracked, bool keepIndex,
                   const CancellationToken &token = {});
    void stashApply(const QString &oid, bool restoreIndex, const CancellationToken &token = {});
    void stashPop(const QString &oid, const CancellationToken &token = {});
    void stashDrop(const QString &oid, const CancellationToken &token = {});
    // The number dropped; ids no longer in the list are skipped while at least one is found.
    int stashDrop(const QStringList &oids, const CancellationToken &token = {});
    void stashClear(const CancellationToken &token = {});
    void stashBranch(const QString &name, const QString &oid, const CancellationToken &token = {});

private:
    struct StashEntry {
        int index = 0;
        QString ref;
        QString oid;
    };
    // Both run under the mutation lock the caller holds.
    [[nodiscard]] QList<StashEntry> resolveStashEntries(const CancellationToken &token) const;
    [[nodiscard]] QString resolveStashRef(const QString &oid, const CancellationToken &token) const;
    GitCommandResult runStashWrite(const QStringList &arguments, const CancellationToken &token) const;
    // Runs one write as an undoable step with the settings every branch, merge, rebase and reset share.
    UndoJournalingResult journaledWrite(struct UndoableMutationRequest request, const QStringList &arguments);

public:
    // [writes-b: end]

    // --- Partial stashes, stash files and undoable stash drops (RepositoryStashQueries.cpp) ---
    // [stash-history: begin]
    // Defined in Repository/StashHistoryTypes.h, which callers of these operations include.
    struct StashCreationResult;
    struct StashFileApplyResult;
    struct StashDropResult;

    // Saves whole hunks of one file of the staged (`staged`) or unstaged diff as a new stash entry
    // and takes them out of the index and working tree, as one undoable step.
    StashCreationResult stashHunks(const DiffDocument &document, const QList<qint64> &hunkIndices, bool staged,
                                   const std::optional<QString> &message, const CancellationToken &token = {});
    // `git stash push` limited to `paths`, as one undoable step.
    StashCreationResult stashPaths(const QStringList &paths, const std::optional<QString> &message,
                                   bool includeUntracked, const CancellationToken &token = {});
    // Brings one file's stashed changes back without touching the stash entry, as one undoable step.
    StashFileApplyResult applyFileFromStash(const QString &oid, const QString &path,
                                            const CancellationToken &token = {});
    // The paths of the stash's untracked-files commit; empty when it has none.
    [[nodiscard]] QSet<QString> stashUntrackedPaths(const QString &oid, const CancellationToken &token = {}) const;
    StashDropResult dropStashesUndoable(const QStringList &oids, const CancellationToken &token = {});
    // Deletes temporary partial-stash index files that a crashed run left in the worktree's git
    // directory; takes the mutation slot so a running partial stash keeps its file. Never throws.
    static void removeStalePartialStashIndexes(const RepositoryContext &context, CommonDirCoordinator &coordinator);

private:
    // Both need the caller to hold the mutation slot.
    QString stashPatchUnlocked(const QByteArray &patch, const QStringList &paths, bool staged, const QString &message,
                               const CancellationToken &token);
    [[nodiscard]] QString resolveStashRefUnlocked(const QString &oid, const CancellationToken &token) const;

public:
    // [stash-history: end]

    // --- Fetch, pull, push, remotes, pull-request checkout, parent-branch sync (RepositoryRemotes.cpp,
    //     RepositoryPush.cpp) ---
    // [remotes: begin]
    // How a push may overwrite the remote branch; the raw values are what settings store.
    enum class PushForceMode { none, forceWithLease, force };
    [[nodiscard]] static QString rawValue(PushForceMode mode);
    [[nodiscard]] static QString title(PushForceMode mode);
    [[nodiscard]] static std::optional<PushForceMode> pushForceModeFromRawValue(const QString &raw);
    [[nodiscard]] static QList<PushForceMode> allPushForceModes();
    friend size_t qHash(PushForceMode mode, size_t seed = 0) noexcept
    {
        return qHash(GitRepositoryService::rawValue(mode), seed);
    }

    // What a forced push must find on the remote branch before it may overwrite it.
    struct PushLease {
        QString remoteRef; // "refs/heads/<branch>" on the remote
        std::optional<QString> expectedOID; // absent: the branch must not exist there yet
        [[nodiscard]] QStringList arguments() const;
        bool operator==(const PushLease &) const = default;
    };
    struct PushDestination {
        QString remote;
        QString remoteRef;
        bool operator==(const PushDestination &) const = default;
    };
    // Fetches hold only the fetch slot; a pull is one undoable step holding both slots.
    void fetch(bool prune, const CancellationToken &token = {});
    void fetchRemote(const QString &remote, bool prune, const CancellationToken &token = {});
    void pull(bool rebase, const CancellationToken &token = {});

    // Pushes are not journaled; each holds the mutation slot, leases included.
    void push(bool forceWithLease, const CancellationToken &token = {});
    void push(const std::optional<QString> &remote, const std::optional<QString> &branch, PushForceMode forceMode,
              bool pushTags, bool setUpstream, const CancellationToken &token = {});
    void publishBranch(const QString &name, const QString &remote, const CancellationToken &token = {});
    void pushBranch(const QString &name, const QString &remote, const std::optional<QString> &remoteBranch,
                    bool forceWithLease, const CancellationToken &token = {});
    void deleteRemoteBranch(const QString &remote, const QString &branch, const CancellationToken &token = {});
    // A pull, then a plain push once the pull succeeded.
    void syncCurrentBranch(bool rebase, const CancellationToken &token = {});

    void addRemote(const QString &name, const QString &url, const CancellationToken &token = {});
    void setRemoteURL(const QString &name, const QString &url, const CancellationToken &token = {});
    void renameRemote(const QString &from, const QString &to, const CancellationToken &token = {});
    // An unusable name is ignored quietly.
    void removeRemote(const QString &name, const CancellationToken &token = {});

    // Fetches the request's head into "pr/<n>" ("mr/<n>" on GitLab) and switches to it, as one undoable step.
    void checkoutPullRequest(const PullRequestItem &pullRequest, const QString &remoteName,
                             const CancellationToken &token = {});
    // Never throws: nothing when there is no parent, nothing to bring in, or any doubt.
    [[nodiscard]] std::optional<ParentBranchSyncInfo> checkParentBranchSync(const QList<BranchInfo> &branches,
                                                                            const CancellationToken &token = {}) const;

    // Push safeguards (RepositorySafeguards.cpp): read-only, for the pushes inside their mutation slot.
    // GitError::operationFailed when the remote branch holds work the local branch never contained.
    [[nodiscard]] PushLease resolvePushLease(const QString &localBranch, const QString &remote,
                                             const QString &remoteBranch, const CancellationToken &token = {}) const;
    [[nodiscard]] QStringList forceWithLeaseArguments(const std::optional<QString> &remote,
                                                      const std::optional<QString> &branch,
                                                      const CancellationToken &token = {}) const;
    [[nodiscard]] std::optional<PushDestination> pushDestination(const QString &localRef,
                                                                 const CancellationToken &token = {}) const;
    [[nodiscard]] bool isIntegratedLocally(const QString &remoteTip, const QString &localRef,
                                           const CancellationToken &token = {}) const;
    // [remotes: end]

    // --- Branch rename and checkouts, tags, cherry-pick and revert, ignore files, archive and undo
    //     forwarding (RepositoryTags.cpp, RepositoryPicks.cpp, RepositoryIgnore.cpp, RepositoryArchive.cpp) ---
    // [refs-extra: begin]
    // Each is one undoable step; the new names go to git untrimmed.
    UndoJournalingResult renameBranch(const QString &from, const QString &to, const CancellationToken &token = {});
    UndoJournalingResult checkoutRemoteBranch(const QString &remoteRef, const QString &localName,
                                              const CancellationToken &token = {});
    UndoJournalingResult checkoutDetached(const QString &revision, const CancellationToken &token = {});

    // A message that is blank after trimming gives a lightweight tag.
    UndoJournalingResult createTag(const QString &name, const QString &target, const std::optional<QString> &message,
                                   const CancellationToken &token = {});
    UndoJournalingResult deleteTag(const QString &name, const CancellationToken &token = {});
    // Not journaled; holds the mutation slot while it pushes.
    void pushTag(const QString &name, const QString &remote, const CancellationToken &token = {});

    // All or nothing: when git stops, the pick or revert this call started is aborted in the same step.
    UndoJournalingResult cherryPick(const QString &oid, const CancellationToken &token = {});
    UndoJournalingResult revertCommit(const QString &oid, const CancellationToken &token = {});

    // Adds one line to the worktree root's .gitignore unless it is already there, as one undoable step.
    void appendToGitignore(const QString &pattern);

    // Writes the revision's tree as a zip archive; no lock, not journaled, no time limit.
    void exportArchive(const QString &revision, const QString &destination, const CancellationToken &token = {});
    UndoOutcome undoLatest();

private:
    UndoJournalingResult applyCommitStep(const QString &oid, bool revert, const CancellationToken &token);

public:
    // [refs-extra: end]

private:
    // A read: read-only, literal pathspecs, no transcript entry, the automatic time limit.
    GitCommandResult runRead(const QStringList &arguments, bool allowFailure, const CancellationToken &token,
                             std::optional<qint64> maxStdoutBytes = std::nullopt,
                             const std::optional<QByteArray> &stdinData = std::nullopt) const;
    // A write: literal pathspecs, recorded in the transcript, no time limit.
    GitCommandResult runWrite(const QStringList &arguments, bool allowFailure, const CancellationToken &token) const;

    [[nodiscard]] std::optional<QString> resolveCommitOID(const QString &ref, const CancellationToken &token) const;
    [[nodiscard]] QSet<QString> mergedLocalBranches(const CancellationToken &token) const;
    [[nodiscard]] QSet<QString> configValueSet(const QString &key, const CancellationToken &token) const;
    void setBranchMark(const QString &key, const QString &branch, bool marked, const CancellationToken &token);

    const RepositoryContext m_context;
    const std::shared_ptr<const GitRunner> m_runner;
    const std::shared_ptr<CommonDirCoordinator> m_coordinator;
    const std::shared_ptr<UndoManagerEngine> m_undoEngine;
    const std::shared_ptr<BrindlemoorStore> m_store;
    mutable GenerationGate m_statusGeneration;
    mutable RevListCountCache m_revListCountCache{revListCountCacheCapacity};
    std::shared_future<void> m_startupPrune; // set by `open` before anyone else sees the service
};

} // namespace brindlemoor
