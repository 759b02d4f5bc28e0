#pragma once
// What the topic classes of one repository service share: the repository's paths, the runner, the
// coordinator of its common git directory, the undo engine, the count cache and the status gate,
// with the few runs and checks that several topics need. The service owns it; nothing outside the
// service and its topics sees it.

#include "Concurrency/CancellationToken.h"
#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Repository/CommitCount.h"
#include "Repository/RevListCountCache.h"
#include "Undo/UndoManagerEngine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brindlemoor {

class BrindlemoorStore;

struct RepositoryCore {
    RepositoryCore(RepositoryContext repository, std::shared_ptr<const GitRunner> gitRunner,
                   std::shared_ptr<CommonDirCoordinator> commonDirCoordinator, std::shared_ptr<UndoManagerEngine> undo,
                   std::shared_ptr<BrindlemoorStore> localStore, qsizetype countCacheCapacity);
    RepositoryCore(const RepositoryCore &) = delete;
    RepositoryCore &operator=(const RepositoryCore &) = delete;

    // One git run with the worktree root as working folder.
    GitCommandResult run(const QStringList &arguments, const GitRunOptions &options) const;
    // A run that reads its paths from standard input ("--pathspec-from-file=-", "--pathspec-file-nul"
    // follow `arguments`), so no list is too long for one command line.
    GitCommandResult runWithPathsOnStdin(const QStringList &arguments, const QStringList &paths,
                                         const GitRunOptions &options) const;

    // Runs `mutation` as one undoable step of this worktree.
    template <typename Mutation, typename CreatedStashes = NoCreatedStashes>
    auto undoable(const UndoableMutationRequest &request, Mutation &&mutation, CreatedStashes created = {}) const
    {
        return undoEngine->performUndoableMutation(request, context, *coordinator, std::forward<Mutation>(mutation),
                                                   std::move(created));
    }
    // One write as an undoable step, with the request's token.
    UndoJournalingResult journaledWrite(const UndoableMutationRequest &request, const QStringList &arguments) const;

    // "refs/heads/<branch>", or nothing while HEAD is detached.
    [[nodiscard]] std::optional<QString> currentBranchFullRef(const CancellationToken &token) const;
    // The commit `ref` names; nothing when git cannot resolve it to a commit.
    [[nodiscard]] std::optional<QString> resolveCommitOID(const QString &ref, const CancellationToken &token) const;
    // GitError::invalidBranchName unless `git check-ref-format --branch` accepts the name.
    void validateBranchName(const QString &name, const CancellationToken &token) const;
    // The absolute path of `relativePath` inside the worktree, or GitError::operationFailed.
    [[nodiscard]] QString validatedWorktreePath(const QString &relativePath) const;

    // The first word of a fetch, pull, push or clone, with "--progress" when someone reads the lines.
    [[nodiscard]] static QStringList remoteCommand(const QString &subcommand,
                                                   const std::function<void(const QString &line)> &progress);
    // A write whose stderr lines go to `progress` while it runs, when given.
    [[nodiscard]] static GitRunOptions remoteWrite(const CancellationToken &token,
                                                   const std::function<void(const QString &line)> &progress);

    const RepositoryContext context;
    const std::shared_ptr<const GitRunner> runner;
    const std::shared_ptr<CommonDirCoordinator> coordinator;
    const std::shared_ptr<UndoManagerEngine> undoEngine;
    const std::shared_ptr<BrindlemoorStore> store;
    mutable GenerationGate statusGeneration;
    mutable RevListCountCache revListCountCache;
    mutable LastCommitCount lastCommitCount; // the commit counted last, so the next count walks less
};

} // namespace brindlemoor
