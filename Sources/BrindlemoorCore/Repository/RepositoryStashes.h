#pragma once
// All stash work: the listing and what a stash holds, the plain stash commands addressed by stash
// commit id, stashes of chosen files, paths or whole hunks, bringing one file of a stash back, and
// undoable drops.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "Git/GitCommandResult.h"
#include "Repository/RepositoryTopic.h"
#include "Repository/RepositoryTypes.h"
#include "Repository/StashInfo.h"
#include "Undo/UndoJournalRecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

enum class StashFileApplyOutcome {
    applied,
    appliedWithConflicts,
    restoredUntracked,
};

struct StashCreationResult {
    QString stashOID;
    // Absent only when journaling failed after the stash was made; `journalWarning` then says why.
    std::optional<UndoJournalRecord> record;
    std::optional<QString> journalWarning;
    bool operator==(const StashCreationResult &) const = default;
};

struct StashFileApplyResult {
    StashFileApplyOutcome outcome = StashFileApplyOutcome::applied;
    std::optional<UndoJournalRecord> record;
    std::optional<QString> journalWarning;
    bool operator==(const StashFileApplyResult &) const = default;
};

struct StashDropResult {
    int droppedCount = 0;
    std::optional<UndoJournalRecord> record;
    std::optional<QString> journalWarning;
    bool operator==(const StashDropResult &) const = default;
};

class RepositoryStashes final : private RepositoryTopic {
public:
    explicit RepositoryStashes(const RepositoryCore &core) : RepositoryTopic(core) {}

    // Empty when git cannot list the stashes.
    [[nodiscard]] QList<StashInfo> listStashes(const CancellationToken &token = {}) const;
    // The stash's files and its patch, the patch capped at `maxBytes` like every other diff.
    [[nodiscard]] StashDetail stashDetail(const StashInfo &stash, qint64 maxBytes = diffHardCapBytes,
                                          const CancellationToken &token = {}) const;
    // The whole patch, or GitError::operationFailed when it is larger than `maxBytes`.
    [[nodiscard]] QByteArray stashPatchData(const QString &oid, qint64 maxBytes,
                                            const CancellationToken &token = {}) const;
    // The paths of the stash's untracked-files commit; empty when it has none.
    [[nodiscard]] QSet<QString> stashUntrackedPaths(const QString &oid, const CancellationToken &token = {}) const;

    // The plain stash commands, under the mutation lock and not journaled. Stashes are named by
    // commit id; a stash no longer in the list is reported, never replaced by whatever now sits at
    // its old position.
    // False when git saved nothing: the tree was clean at the moment of the push.
    bool stashPush(const std::optional<QString> &message, bool includeUntracked, bool keepIndex,
                   const CancellationToken &token = {});
    void stashApply(const QString &oid, bool restoreIndex, const CancellationToken &token = {});
    void stashPop(const QString &oid, const CancellationToken &token = {});
    void stashDrop(const QString &oid, const CancellationToken &token = {});
    // The number dropped; ids no longer in the list are skipped while at least one is found.
    int stashDrop(const QStringList &oids, const CancellationToken &token = {});
    void stashClear(const CancellationToken &token = {});
    void stashBranch(const QString &name, const QString &oid, const CancellationToken &token = {});

    // Two ways to stash chosen files. `stashFiles` is a plain stash push of the paths, untracked
    // ones included, under the mutation lock; a blank message leaves git's default and an empty
    // list runs nothing. `stashPaths` is one undoable step that matches the paths literally and
    // reports a selection without changes.
    void stashFiles(const QStringList &paths, const std::optional<QString> &message = std::nullopt,
                    const CancellationToken &token = {});
    StashCreationResult stashPaths(const QStringList &paths, const std::optional<QString> &message,
                                   bool includeUntracked, const CancellationToken &token = {});
    // Saves whole hunks of one file of the staged (`staged`) or unstaged diff as a new stash entry
    // and takes them out of the index and working tree, as one undoable step.
    StashCreationResult stashHunks(const DiffDocument &document, const QList<qint64> &hunkIndices, bool staged,
                                   const std::optional<QString> &message, const CancellationToken &token = {});

    // Brings one file's stashed changes back without touching the stash entry, as one undoable step.
    StashFileApplyResult applyFileFromStash(const QString &oid, const QString &path,
                                            const CancellationToken &token = {});
    // Drops the stashes as one undoable step, unlike `stashDrop`.
    StashDropResult dropStashesUndoable(const QStringList &oids, const CancellationToken &token = {});

private:
    struct StashEntry {
        int index = 0;
        QString ref;
        QString oid;
    };
    // Both read the list as it is now; the caller holds the mutation lock.
    [[nodiscard]] QList<StashEntry> stashEntries(const CancellationToken &token) const;
    [[nodiscard]] QString stashRef(const QString &oid, const CancellationToken &token) const;
    GitCommandResult runStashCommand(const QStringList &arguments, const CancellationToken &token) const;
    // Reverse-applies the recorded hunks; when that fails the new entry `stashOID` goes again.
    void takeOutHunks(const QByteArray &patch, bool staged, const QString &stashOID,
                      const CancellationToken &token) const;
};

} // namespace brindlemoor
