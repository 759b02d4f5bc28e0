#pragma once
// The small types declared with the window state object: what a window shows, the workspace
// sections, the inspector tab, the history grouping, a hook save's outcome, one history listing's
// parameters, a replaced database, one activity and an action's outcome.

#include "History/HistorySearch.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace brindlemoor {

enum class AppViewMode { repositoriesHome, servicesHub, repositoryWorkspace };

class WorkspaceSection final {
public:
    enum class Kind { history, workingCopy, stashes, pullRequests, branchesReview, worktrees, hooks, reflog, settings };

    // The history of a branch, or of HEAD when none is named.
    [[nodiscard]] static WorkspaceSection history(std::optional<QString> branchRef = std::nullopt)
    {
        return WorkspaceSection(Kind::history, std::move(branchRef));
    }
    // Any section but the history, which carries its branch.
    [[nodiscard]] static WorkspaceSection of(Kind kind) { return WorkspaceSection(kind, std::nullopt); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isHistory() const { return m_kind == Kind::history; }
    // Set only for the history of a named branch.
    [[nodiscard]] const std::optional<QString> &branchRef() const { return m_branchRef; }

    bool operator==(const WorkspaceSection &) const = default;

private:
    WorkspaceSection(Kind kind, std::optional<QString> branchRef)
        : m_kind(kind), m_branchRef(kind == Kind::history ? std::move(branchRef) : std::nullopt)
    {
    }

    Kind m_kind;
    std::optional<QString> m_branchRef;
};

enum class CommitInspectorTab { changeset = 0, tree = 1 };
[[nodiscard]] std::optional<CommitInspectorTab> commitInspectorTabFromRawValue(int raw);

// The raw values are the titles of the grouping entries of the history options menu.
enum class HistoryGroupBy { day, week, month, none };
[[nodiscard]] QString rawValue(HistoryGroupBy groupBy);
// Exact, case-sensitive match of the four titles.
[[nodiscard]] std::optional<HistoryGroupBy> historyGroupByFromRawValue(QStringView raw);
[[nodiscard]] const QList<HistoryGroupBy> &allHistoryGroupBys();

class HookSaveOutcome final {
public:
    enum class Kind { saved, modifiedExternally, failed };

    [[nodiscard]] static HookSaveOutcome saved() { return HookSaveOutcome(Kind::saved, {}); }
    // The file changed on disk after it was loaded, so nothing was written.
    [[nodiscard]] static HookSaveOutcome modifiedExternally() { return HookSaveOutcome(Kind::modifiedExternally, {}); }
    [[nodiscard]] static HookSaveOutcome failed(QString message)
    {
        return HookSaveOutcome(Kind::failed, std::move(message));
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &message() const { return m_message; }
    bool operator==(const HookSaveOutcome &) const = default;

private:
    HookSaveOutcome(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    QString m_message;
};

// The parameters of one history listing; pages of another listing are dropped when they arrive.
struct HistoryPageContext {
    std::optional<QString> ref;
    bool allRefs = false;
    std::optional<HistorySearchQuery> search;
    bool firstParentOnly = false;
    bool sortByDate = true;

    bool operator==(const HistoryPageContext &) const = default;
};

// The database that could not be opened, so a temporary one stands in for it.
struct StoreRecoveryIssue {
    QString databaseURL;
    QString errorDescription;

    bool operator==(const StoreRecoveryIssue &) const = default;
};

// One running long operation of a window.
struct ActivityItem {
    QUuid id;
    QString title;
    std::optional<double> progress; // absent: not measured; else 0...1
    QDateTime startedAt;

    bool operator==(const ActivityItem &) const = default;
};

// How a write action ended, for the caller that goes on after it.
struct ActionOutcome {
    enum class Kind {
        skipped, // no repository workspace or no open service: nothing ran
        succeeded,
        failed,
        cancelled,
    };

    Kind kind = Kind::skipped;
    std::optional<QString> error; // the failure's text, as stored in lastError

    [[nodiscard]] bool succeeded() const { return kind == Kind::succeeded; }
    bool operator==(const ActionOutcome &) const = default;
};

} // namespace brindlemoor
