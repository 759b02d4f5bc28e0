#pragma once
// The submodules and the Git LFS state of the open repository as the settings section shows them:
// their loads, the submodule and LFS commands the user asks for, and the request to open a
// submodule as a repository of its own, which the window manager answers.

#include "Support/EngineCall.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Safety/LFSDetector.h"
#include "Safety/SubmoduleModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
struct ActionOutcome;
class GitRepositoryService;

// The raw values are also the first word of the action's title.
enum class SubmoduleAction { initialize, update, sync };
[[nodiscard]] QString rawValue(SubmoduleAction action);
// Exact, case-sensitive match of the three raw values.
[[nodiscard]] std::optional<SubmoduleAction> submoduleActionFromRawValue(const QString &raw);

class LFSAction final {
public:
    enum class Kind { pull, fetch, installHooks, track };

    [[nodiscard]] static LFSAction pull() { return LFSAction(Kind::pull, {}); }
    [[nodiscard]] static LFSAction fetch() { return LFSAction(Kind::fetch, {}); }
    [[nodiscard]] static LFSAction installHooks() { return LFSAction(Kind::installHooks, {}); }
    [[nodiscard]] static LFSAction track(QString pattern) { return LFSAction(Kind::track, std::move(pattern)); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Empty but for `track`.
    [[nodiscard]] const QString &pattern() const { return m_pattern; }
    // The action's title.
    [[nodiscard]] QString label() const;
    bool operator==(const LFSAction &) const = default;

private:
    LFSAction(Kind kind, QString pattern) : m_kind(kind), m_pattern(std::move(pattern)) {}

    Kind m_kind;
    QString m_pattern;
};

enum class SubmodulesKey : int {
    submoduleEntries,
    lfsStatus,
    isLoadingLFSStatus,
    p2LoadGeneration,
};

class SubmodulesState final : public TrackedObject {
    Q_OBJECT
public:
    explicit SubmodulesState(AppState &app);
    ~SubmodulesState() override;

    Tracked<QList<SubmoduleEntry>> submoduleEntries{this, SubmodulesKey::submoduleEntries};
    Tracked<std::optional<LFSRepositoryStatus>> lfsStatus{this, SubmodulesKey::lfsStatus};
    Tracked<bool> isLoadingLFSStatus{this, SubmodulesKey::isLoadingLFSStatus, false};
    // Raised only when another repository opens: loads of the previous one then publish nothing.
    Tracked<quint64> p2LoadGeneration{this, SubmodulesKey::p2LoadGeneration, 0};

    // Each load cancels the older one of its kind; `done` runs when it has ended, also when it
    // published nothing. A failed listing reads as no submodules.
    void refreshSubmoduleEntries(std::function<void()> done = {});
    void refreshLFSStatus(std::function<void()> done = {});
    // Both at once; `done` once both have ended.
    void refreshSubmodulesAndLFS(std::function<void()> done = {});

    // Through the action path, on the given submodules or on all of them for an empty list; the
    // entries are read again afterwards, whatever the outcome.
    void performSubmoduleAction(SubmoduleAction action, const QStringList &paths, std::function<void()> done = {});
    // The same for the LFS commands, followed by a new LFS status.
    void performLFSAction(const LFSAction &action, std::function<void()> done = {});

    // Asks the window manager to open the submodule's folder, or says why it cannot be opened.
    void openSubmoduleAsRepository(const SubmoduleEntry &entry);
    // The same for the submodule at `path`, reading the entries again when the list lacks it.
    void openSubmoduleAsRepository(const QString &path, std::function<void()> done = {});

    // For the open of another repository: empties everything and drops what still loads.
    void resetForNewRepository();

    [[nodiscard]] static QString submoduleActionTitle(SubmoduleAction action, const QStringList &paths);

signals:
    // The submodule's folder, inside the open repository's worktree.
    void openRepositoryRequest(const QString &folder);

private:
    // Cancelled by the newer load of its kind; current while the service and the open it started
    // with are; `done` when it is dropped.
    [[nodiscard]] EngineCallOptions loadOptions(const TaskHandle &task,
                                                const std::shared_ptr<GitRepositoryService> &service,
                                                std::function<void()> done) const;

    // An action's end: `refresh` runs with `done`, or only `done` once this state is gone.
    [[nodiscard]] std::function<void(const ActionOutcome &)>
    refreshingAfterAction(void (SubmodulesState::*refresh)(std::function<void()>), std::function<void()> done);

    AppState &m_app;
    TaskHandle m_entriesTask;
    TaskHandle m_lfsTask;
};

} // namespace brindlemoor
