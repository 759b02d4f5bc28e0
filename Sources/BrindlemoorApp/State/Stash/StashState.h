#pragma once
// The stash screen's state: the list's filter, the selected stashes with the one stash shown and its
// detail load, and the screen's actions on single stashes (save, apply, pop, branch, export, drop
// all). A refresh repairs the selection when the stashes it names are gone.

#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Repository/StashInfo.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace brindlemoor {

class AppState;

enum class StashKey : int {
    stashFilterQuery,
    selectedStashOIDs,
    selectedStash,
    selectedStashDetail,
    isLoadingStashDetail,
    stashLoadGeneration,
};

class StashState final : public TrackedObject {
    Q_OBJECT
public:
    // The largest patch an export writes.
    static constexpr qint64 patchExportLimitBytes = 33'554'432;

    explicit StashState(AppState &app);
    ~StashState() override;

    // As typed in the toolbar's field, untrimmed.
    Tracked<QString> stashFilterQuery{this, StashKey::stashFilterQuery};
    Tracked<QSet<QString>> selectedStashOIDs{this, StashKey::selectedStashOIDs};
    // Set only while exactly one listed stash is selected.
    Tracked<std::optional<StashInfo>> selectedStash{this, StashKey::selectedStash};
    AlwaysTracked<std::optional<StashDetail>> selectedStashDetail{this, StashKey::selectedStashDetail};
    Tracked<bool> isLoadingStashDetail{this, StashKey::isLoadingStashDetail, false};
    Tracked<quint64> stashLoadGeneration{this, StashKey::stashLoadGeneration, 0};

    // --- Lists the screen shows ---
    // The stashes whose reference, message, id or branch contains the trimmed query, ignoring case.
    [[nodiscard]] static QList<StashInfo> filtered(const QList<StashInfo> &stashes, const QString &query);
    [[nodiscard]] QList<StashInfo> filteredStashes() const;
    // The selected stashes in list order, the filter left out of it.
    [[nodiscard]] QList<StashInfo> selectedStashesInOrder() const;
    // "stash-2-<short id>.patch" for stash@{2}.
    [[nodiscard]] static QString patchFileName(const StashInfo &stash);
    // The stash's branch with "-stash", or "stash-<short id>" when it names none.
    [[nodiscard]] static QString proposedBranchName(const StashInfo &stash);

    // --- Selection ---
    // One stash listed now is shown with its detail (loaded unless it is already shown); any other
    // selection shows no stash. A newer load cancels the one it supersedes.
    void updateStashSelection(const QSet<QString> &oids);
    // Selects the stash and loads its detail, keeping its detail on screen meanwhile when it is the
    // stash shown; nothing without an open repository.
    void selectStash(const StashInfo &stash);
    // After a refresh: keeps the selected stashes that are still there, and when all are gone from
    // the stash section selects the stash now at the first one's place.
    void repairStashSelection(const QList<StashInfo> &previous, const QSet<QString> &previousSelection);
    // Forgets the filter, the selection and what its detail load would still publish.
    void resetForNewRepository();

    // --- Actions through the window's action path. `done` runs when each has ended. ---
    // Afterwards selects the newest stash, whether or not the save succeeded.
    void saveStash(const std::optional<QString> &message, bool includeUntracked, bool keepIndex,
                   std::function<void()> done = {});
    void applyStash(const StashInfo &stash, bool restoreIndex, std::function<void()> done = {});
    void popStash(const StashInfo &stash, std::function<void()> done = {});
    // `name` trimmed already.
    void createBranch(const QString &name, const StashInfo &stash, std::function<void()> done = {});
    // Every stash of the repository, for good.
    void clearAllStashes(std::function<void()> done = {});
    // git's own patch of the stash written to `path`; not an action: nothing changes in the repository.
    void exportPatch(const StashInfo &stash, const QString &path, std::function<void()> done = {});

private:
    void clearStashDetail();

    AppState &m_app;
    TaskHandle m_stashDetailTask;
};

} // namespace brindlemoor
