#pragma once
// Reads of repository content: a commit with its files and its whole message, commit and working-copy diffs, tree
// listings, blob previews, the submodules of the worktree, and a file's changes shown in a diff tool.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "Git/CommitDetail.h"
#include "Git/GitCommandResult.h"
#include "Git/GitTreeEntry.h"
#include "Git/RemotesAndSubmodules.h"
#include "History/DiffOptions.h"
#include "Repository/RepositoryTopic.h"

#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

class RepositoryReads final : private RepositoryTopic {
public:
    explicit RepositoryReads(const RepositoryCore &core) : RepositoryTopic(core) {}

    [[nodiscard]] CommitDetail commitDetail(const QString &oid, const CancellationToken &token = {}) const;
    // The commit's whole message as written, without the line breaks at its ends; "" for an id git
    // cannot read. GitError for an id git could take as an option.
    [[nodiscard]] QString fullCommitMessage(const QString &oid, const CancellationToken &token = {}) const;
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

    // `path` absent: all files. `staged`: the index against HEAD instead of the files against the index.
    [[nodiscard]] DiffDocument diffWorkingCopy(const std::optional<QString> &path, bool staged,
                                               const DiffOptions &options, qint64 maxBytes,
                                               const CancellationToken &token = {}) const;
    [[nodiscard]] DiffDocument diffUntrackedFile(const QString &path, qint64 maxBytes,
                                                 const CancellationToken &token = {}) const;
    // An unmerged file against its sides: git's combined diff, conflict markers and all, rewritten
    // against the first side ("ours") as a merge's diff is. It shows the conflict; it is no patch to stage.
    [[nodiscard]] DiffDocument diffConflictedFile(const QString &path, const DiffOptions &options, qint64 maxBytes,
                                                  const CancellationToken &token = {}) const;

    // The staged changes as the user's git prints them, without colour and trimmed; "" when nothing is
    // staged or git cannot say.
    [[nodiscard]] QString stagedDiffText(const CancellationToken &token = {}) const;
    // Shows a working-copy file's changes in a diff tool (git's configured one unless `gitTool` names
    // another) and returns once the tool has closed, as long as that takes. Its outcome is returned,
    // failure included, and the run is in the transcript.
    GitCommandResult openInDiffTool(const QString &relativePath, const std::optional<QString> &gitTool,
                                    const CancellationToken &token = {}) const;

    // Empty without a .gitmodules file or when git cannot list them.
    [[nodiscard]] QList<SubmoduleInfo> listSubmodules(const CancellationToken &token = {}) const;
};

} // namespace brindlemoor
