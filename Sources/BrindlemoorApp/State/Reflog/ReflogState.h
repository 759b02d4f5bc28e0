#pragma once
// The reflog section of the open repository: the newest entries of HEAD's reflog, which one is
// selected (by selector, as HEAD@{n}) and its commit shown in the inspector.

#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "History/Reflog.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brindlemoor {

class AppState;

enum class ReflogKey : int {
    reflogEntries,
    hasLoadedReflog,
    selectedReflogSelector,
    isLoadingReflog,
    reflogLoadGeneration,
};

class ReflogState final : public TrackedObject {
    Q_OBJECT
public:
    static constexpr qint64 entryLimit = 1000;

    explicit ReflogState(AppState &app);
    ~ReflogState() override;

    // Newest first, as the last load that landed read them.
    Tracked<QList<ReflogEntry>> reflogEntries{this, ReflogKey::reflogEntries};
    // A load of the open repository's reflog has landed, so `reflogEntries` is its reflog.
    Tracked<bool> hasLoadedReflog{this, ReflogKey::hasLoadedReflog, false};
    // A selector names another entry once newer entries arrive: each one raises every older number.
    Tracked<std::optional<QString>> selectedReflogSelector{this, ReflogKey::selectedReflogSelector};
    Tracked<bool> isLoadingReflog{this, ReflogKey::isLoadingReflog, false};
    Tracked<quint64> reflogLoadGeneration{this, ReflogKey::reflogLoadGeneration, 0};

    // Reads the newest entries of HEAD's reflog; the selection stays while its entry still shows the
    // inspected commit, else the newest entry is selected and inspected. A newer load or another
    // repository drops the result and cancels the read. `done` runs once the load has ended, after
    // the inspector was filled, also when it was dropped.
    void loadReflog(std::function<void()> done = {});
    // Selects the entry and shows its commit; `done` runs once the inspector has it, or failed to.
    void selectReflogEntry(const ReflogEntry &entry, std::function<void()> done = {});

    void resetForNewRepository();

private:
    // Keeps the selection when its entry still names the commit on show, else selects the newest.
    void settleSelection(std::function<void()> done);

    AppState &m_app;
    TaskHandle m_reflogTask;
};

} // namespace brindlemoor
