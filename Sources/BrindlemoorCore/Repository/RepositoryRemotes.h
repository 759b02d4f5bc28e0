#pragma once
// Remote work that brings changes in (fetch, pull, checking out a pull request), the list of
// remotes and its edits, and the check whether the current branch has fallen behind its parent.

#include "Concurrency/CancellationToken.h"
#include "Git/RemotesAndSubmodules.h"
#include "Repository/PullRequestItem.h"
#include "Repository/RepositoryTopic.h"
#include "Repository/RepositoryTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brindlemoor {

// The current branch's parent branch holds commits the current branch lacks.
struct ParentBranchSyncInfo {
    QString currentBranch;
    QString parentBranch;
    qint64 behindCount = 0;
    std::optional<bool> hasConflicts; // absent when the check gave no answer

    bool operator==(const ParentBranchSyncInfo &) const = default;
};

class RepositoryRemotes final : private RepositoryTopic {
public:
    explicit RepositoryRemotes(const RepositoryCore &core) : RepositoryTopic(core) {}

    // Fetches hold only the fetch slot; a pull is one undoable step holding both slots. With
    // `progress`, git's progress lines go to it while the command runs.
    void fetch(bool prune, const CancellationToken &token = {},
               const std::function<void(const QString &line)> &progress = {});
    void fetchRemote(const QString &remote, bool prune, const CancellationToken &token = {},
                     const std::function<void(const QString &line)> &progress = {});
    void pull(bool rebase, const CancellationToken &token = {},
              const std::function<void(const QString &line)> &progress = {});

    // Empty when git cannot list them.
    [[nodiscard]] QList<RemoteInfo> listRemotes(const CancellationToken &token = {}) const;
    void addRemote(const QString &name, const QString &url, const CancellationToken &token = {});
    void setRemoteURL(const QString &name, const QString &url, const CancellationToken &token = {});
    void renameRemote(const QString &from, const QString &to, const CancellationToken &token = {});
    // An unusable name is ignored quietly.
    void removeRemote(const QString &name, const CancellationToken &token = {});

    // Fetches the request's head into "pr/<n>" ("mr/<n>" on GitLab) and switches to it, as one undoable step.
    void checkoutPullRequest(const PullRequestItem &pullRequest, const QString &remoteName,
                             const CancellationToken &token = {});
    // Nothing when there is no parent or nothing to bring in; a count git cannot make throws, and a
    // forecast it cannot make leaves `hasConflicts` absent.
    [[nodiscard]] std::optional<ParentBranchSyncInfo> checkParentBranchSync(const QList<BranchInfo> &branches,
                                                                            const CancellationToken &token = {}) const;
};

} // namespace brindlemoor
