#pragma once
// Branches: the listing with its pin, archive and merged marks, the marks themselves, and the
// undoable branch writes (create, switch, delete, rename, tracking and detached checkouts, merge,
// rebase and reset).

#include "Concurrency/CancellationToken.h"
#include "Repository/RepositoryTopic.h"
#include "Repository/RepositoryTypes.h"
#include "Undo/UndoManagerEngine.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlemoor {

class RepositoryStatus;

// The raw values are git's own options: "--soft", "--mixed", "--hard".
enum class ResetMode { soft, mixed, hard };
[[nodiscard]] QString rawValue(ResetMode mode);
[[nodiscard]] std::optional<ResetMode> resetModeFromRawValue(const QString &raw);

class RepositoryBranches final : private RepositoryTopic {
public:
    RepositoryBranches(const RepositoryCore &core, const RepositoryStatus &status)
        : RepositoryTopic(core), m_status(status)
    {
    }

    [[nodiscard]] QList<BranchInfo> listBranches(const CancellationToken &token = {}) const;
    // The marks kept in the repository's config; a key that is not set gives an empty set.
    [[nodiscard]] QSet<QString> pinnedBranches(const CancellationToken &token = {}) const;
    [[nodiscard]] QSet<QString> archivedBranches(const CancellationToken &token = {}) const;
    void setBranchPinned(const QString &branch, bool pinned, const CancellationToken &token = {});
    void setBranchArchived(const QString &branch, bool archived, const CancellationToken &token = {});

    // GitError::invalidBranchName unless `git check-ref-format --branch` accepts the name.
    void validateBranchName(const QString &name, const CancellationToken &token = {}) const;

    // Each is one undoable step; the journal result carries its record (or why there is none). New
    // names go to git untrimmed.
    UndoJournalingResult createBranch(const QString &name, const std::optional<QString> &startPoint, bool checkout,
                                      const CancellationToken &token = {});
    UndoJournalingResult checkoutBranch(const QString &name, const CancellationToken &token = {});
    UndoJournalingResult deleteBranch(const QString &name, bool force, const CancellationToken &token = {});
    UndoJournalingResult renameBranch(const QString &from, const QString &to, const CancellationToken &token = {});
    UndoJournalingResult checkoutRemoteBranch(const QString &remoteRef, const QString &localName,
                                              const CancellationToken &token = {});
    UndoJournalingResult checkoutDetached(const QString &revision, const CancellationToken &token = {});
    UndoJournalingResult merge(const QString &branch, const CancellationToken &token = {});
    UndoJournalingResult rebase(const QString &onto, const CancellationToken &token = {});
    // A hard reset also journals the files it overwrites.
    UndoJournalingResult reset(const QString &target, ResetMode mode, const CancellationToken &token = {});

private:
    [[nodiscard]] QSet<QString> configValueSet(const QString &key, const CancellationToken &token) const;
    [[nodiscard]] QSet<QString> mergedLocalBranches(const CancellationToken &token) const;
    void setBranchMark(const QString &key, const QString &branch, bool marked, const CancellationToken &token);
    // A merge or rebase onto `target`, journaling the files that differ between HEAD and it.
    UndoJournalingResult integrate(const QString &command, const QString &target, const QString &label,
                                   const CancellationToken &token);

    const RepositoryStatus &m_status;
};

} // namespace brindlemoor
