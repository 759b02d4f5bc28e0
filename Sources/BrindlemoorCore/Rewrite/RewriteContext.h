#pragma once
// What every history-rewriting and conflict step of one opened repository works with, the few git
// reads they share, and the file-system writes of their work folders and resolved files.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/EngineError.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Undo/UndoManagerEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace brindlemoor {

class BrindlemoorStore;
class CommonDirCoordinator;
class GitRepositoryService;

// A file-system step of a rewrite that failed; the description names the path and the reason.
class RewriteFileError final : public EngineError {
public:
    RewriteFileError(const QString &action, const QString &path, int errorNumber);
    [[nodiscard]] const QString &path() const noexcept { return m_path; }
    [[nodiscard]] int errorNumber() const noexcept { return m_errorNumber; }

private:
    QString m_path;
    int m_errorNumber;
};

struct RewriteContext {
    // The repository's own service, for its status, current branch and path checks.
    std::shared_ptr<const GitRepositoryService> service;
    RepositoryContext context; // the service's
    std::shared_ptr<const GitRunner> runner;
    std::shared_ptr<CommonDirCoordinator> coordinator;
    std::shared_ptr<UndoManagerEngine> undoEngine;
    // The sequence-editor helper that git starts for todo lists and messages; absent, the editor
    // hand-off falls back to a copy command and "true".
    std::optional<QString> sequenceEditor;

    // The parts beside an opened service: the coordinator the registry keeps for its common git
    // directory (the service's own), an undo engine journaling into the same store and payload
    // folder as the service's, and the helper the runner found.
    [[nodiscard]] static RewriteContext make(std::shared_ptr<const GitRepositoryService> service,
                                           std::shared_ptr<const GitRunner> runner,
                                           std::shared_ptr<BrindlemoorStore> store, const QString &undoPayloadDirectory);

    GitCommandResult git(const QStringList &arguments, const GitRunOptions &options) const;
    [[nodiscard]] std::optional<RepositoryOperationState> operationState() const;
    // The full id of the commit `revision` names, through `rev-parse --verify`; git's error otherwise.
    [[nodiscard]] QString resolveCommit(const QString &revision, const CancellationToken &token) const;
    // Runs `mutation` as one undoable step of the undo engine.
    template <typename Mutation> auto journaled(const UndoableMutationRequest &request, Mutation &&mutation) const
    {
        return undoEngine->performUndoableMutation(request, context, *coordinator, std::forward<Mutation>(mutation));
    }
    // Drops the step's record when it could restore nothing.
    void discardIfHollow(const UndoJournalingResult &journal) const;
    // "refs/heads/<branch>", or nothing while HEAD is detached.
    [[nodiscard]] std::optional<QString> currentBranchFullRef(const CancellationToken &token) const;
    // The absolute path of `relativePath` inside the worktree: the service's check, and no folder on
    // the way may be a symbolic link (a write through one would land where git does not look).
    [[nodiscard]] QString worktreePath(const QString &relativePath) const;
};

namespace RewriteFiles {

// Creates a new folder, private to the user (0700), and any missing parents; refuses one that exists.
void createPrivateFolder(const QString &path);
// Writes under a private temporary name beside the target and renames it over the target, so the
// new file has mode 0600 until the caller sets another.
void writeAtomically(const QString &path, const QByteArray &bytes);
// The content of a regular file; absent for anything else, a missing file or a failed read.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString &path);
// Removes the folder with everything in it; failures are ignored.
void removeFolder(const QString &path) noexcept;

} // namespace RewriteFiles

// The commit string a caller passed, refused when empty or when git could read it as an option.
[[nodiscard]] QString validatedCommitArgument(const QString &commit);

} // namespace brindlemoor
