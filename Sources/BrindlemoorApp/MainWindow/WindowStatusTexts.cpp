/*
 * Derives the texts of the window titles, status line, undo tooltip and activity bar from
 * AppState, without changing it. Titles are chosen by app mode first; a repository workspace then
 * picks its subtitle by section, and the services hub by the account shown. The status line and
 * the activity bar both mask credentials in the last error before it reaches the screen. Missing
 * data is handled on the way: an unknown status or count shortens the text, and a workspace
 * without an open root gives no titles at all.
 */
#include "MainWindow/WindowStatusTexts.h"

#include "Models/SidebarNodes.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Hooks/HooksState.h"
#include "State/Operations/OperationsState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"

#include "Git/GitTranscript.h"
#include "Text/CountedNoun.h"

#include <QFileInfo>

namespace brindlemoor {

namespace {

// Closes the tooltip of the activity, error and completion kinds, on a line of its own.
const QString toggleHint = QStringLiteral("Click to toggle Git Command Log");

// Builds the folder name, a subtitle for the active section and the window title. The folder is
// the last part of the worktree root, so /work/demo gives "demo". No root means no titles, which
// is different from empty ones.
std::optional<WindowTitles> workspaceTitles(const AppState &state)
{
    const std::optional<QString> root = openWorktreeRoot(state);
    if (!root)
        return std::nullopt;
    const QString folder = QFileInfo(*root).fileName();
    // Until the first status of this repository lands, neither its branch nor its changes are known:
    // the header names the section and claims nothing.
    const auto &status = state.session().status.get();
    // The "DETACHED" fallback also covers a missing status, but it is not shown then: the history,
    // working copy and settings cases below test status before they use this text.
    const QString branchText = status && status->branchName ? *status->branchName : QStringLiteral("DETACHED");
    const qint64 dirty = status ? status->dirtyCount() : 0;
    const WorkspaceSection section = state.activeSection.get();
    QString subtitle;
    using Kind = WorkspaceSection::Kind;
    switch (section.kind()) {
    case Kind::history: {
        // A branch chosen in the section comes first, then the checked-out branch. With neither a
        // chosen branch nor a status the name stays empty and the subtitle is plain "History".
        const std::optional<QString> name = section.branchRef() ? std::optional(shortHistoryRef(*section.branchRef()))
                                            : status                ? std::optional(branchText)
                                                                    : std::nullopt;
        // The count is the current branch's: another branch's history is named without one.
        const bool showsHead = !section.branchRef() ||
                               (status && status->branchName &&
                                *section.branchRef() == QStringLiteral("refs/heads/") + *status->branchName);
        if (!name)
            subtitle = QStringLiteral("History");
        else if (!state.session().isTotalCommitCountKnown.get() || !showsHead)
            subtitle = *name;
        else
            subtitle = *name + QStringLiteral(" (") + countedNoun(state.session().totalCommitCount.get(), "Commit", "Commits") +
                       QLatin1Char(')');
        break;
    }
    case Kind::workingCopy:
        // One changed file on main gives "Working Copy (main — 1 Changed File)"; zero and two both
        // take "Files".
        subtitle = !status ? QStringLiteral("Working Copy")
                           : QStringLiteral("Working Copy (") + branchText + QStringLiteral(" — ") + QString::number(dirty) +
                                 QStringLiteral(" Changed ") + QString::fromLatin1(dirty == 1 ? "File" : "Files") +
                                 QLatin1Char(')');
        break;
    case Kind::stashes:
        subtitle = QStringLiteral("Stashes (") + QString::number(state.session().stashes.get().size()) + QLatin1Char(')');
        break;
    case Kind::pullRequests:
        subtitle = QStringLiteral("Pull Requests (") + QString::number(state.pullRequests().pullRequests.get().size()) + QLatin1Char(')');
        break;
    case Kind::branchesReview:
        subtitle = QStringLiteral("Branches Review (") + QString::number(state.session().cleanupBranchCount()) +
                   QStringLiteral(" to Clean Up)");
        break;
    case Kind::worktrees:
        subtitle = QStringLiteral("Worktrees (") + QString::number(state.session().worktrees.get().size()) + QLatin1Char(')');
        break;
    case Kind::hooks: {
        const std::optional<GitHooksSnapshot> &hooks = state.hooks().hooksSnapshot.get();
        subtitle = QStringLiteral("Git Hooks (") + QString::number(hooks ? hooks->activeCount() : 0) +
                   QStringLiteral(" active)");
        break;
    }
    case Kind::reflog:
        // Until the reflog has loaded, an empty list would read as a reflog without entries, so
        // the count is held back.
        subtitle = !state.reflog().hasLoadedReflog.get()
                       ? QStringLiteral("Reflog")
                       : QStringLiteral("Reflog (") + countedNoun(state.reflog().reflogEntries.get().size(), "Entry", "Entries") +
                             QLatin1Char(')');
        break;
    case Kind::settings:
        subtitle = !status ? QStringLiteral("Repository Settings")
                           : QStringLiteral("Repository Settings (") + branchText + QLatin1Char(')');
        break;
    }
    return WindowTitles{folder, subtitle, QStringLiteral("Brindlemoor — ") + folder};
}

// Shows the selected account, or the first one when nothing is selected. A selected id that
// matches no account does not fall back to the first: like an empty list, it gives the general
// "Services" titles with the number of accounts.
WindowTitles servicesTitles(const AppState &state)
{
    const QList<ServiceAccount> &accounts = state.accounts().serviceAccounts.get();
    const ServiceAccount *shown = nullptr;
    if (const auto &selected = state.accounts().selectedServiceAccountId.get()) {
        for (const ServiceAccount &account : accounts) {
            if (account.id == *selected)
                shown = &account;
        }
    } else if (!accounts.isEmpty()) {
        shown = &accounts.first();
    }
    if (!shown)
        return {QStringLiteral("Services"), countedNoun(accounts.size(), "Connected Account", "Connected Accounts"),
                QStringLiteral("Brindlemoor — Services")};
    // An account without an entry in the map yields an empty list, so its subtitle counts zero
    // repositories.
    const qint64 repositories = state.accounts().serviceReposByAccount.get().value(shown->id).size();
    return {shown->effectiveTitle() + QStringLiteral(" (") + displayName(shown->provider) + QLatin1Char(')'),
            countedNoun(repositories, "Repository", "Repositories"), QStringLiteral("Brindlemoor — ") + shown->effectiveTitle()};
}

} // namespace

QString shortHistoryRef(const QString &ref)
{
    for (const QLatin1StringView prefix : {QLatin1StringView("refs/heads/"), QLatin1StringView("refs/remotes/"),
                                           QLatin1StringView("refs/tags/")}) {
        // The size test keeps a bare "refs/heads/" as it is instead of returning an empty name.
        // Just the prefix goes, so refs/heads/feature/x becomes "feature/x" and keeps its slash; a
        // ref such as "HEAD" passes through unchanged.
        if (ref.startsWith(prefix) && ref.size() > prefix.size())
            return ref.mid(prefix.size());
    }
    return ref;
}

std::optional<WindowTitles> windowTitles(const AppState &state)
{
    switch (state.appMode.get()) {
    case AppViewMode::repositoriesHome:
        return WindowTitles{QStringLiteral("Repositories"),
                            countedNoun(state.home().bookmarks.get().size(), "repository", "repositories") + QStringLiteral(" · ") +
                                countedNoun(state.home().folders.get().size(), "folder", "folders"),
                            QStringLiteral("Brindlemoor — Repositories")};
    case AppViewMode::servicesHub:
        return servicesTitles(state);
    case AppViewMode::repositoryWorkspace:
        return workspaceTitles(state);
    }
    return std::nullopt;
}

StatusLine statusLine(const AppState &state)
{
    // An error hides the status message for as long as lastError is set.
    if (const auto &error = state.lastError.get())
        return {QStringLiteral("Error: ") + GitTranscriptEntry::redactCredentials(*error), true};
    return {state.statusMessage.get(), false};
}

std::optional<AnnouncementPriority> statusAnnouncementPriority(const QString &text)
{
    // The decision rests on the wording, case included, so rewording a status message can change
    // whether it is spoken. "Fetch failed" is high, "Fetch succeeded" is medium, and a text that
    // matches no pattern gives none. This test runs first and wins when both would match.
    if (text.startsWith(QLatin1String("Error:")) || text.endsWith(QLatin1String(" failed")))
        return AnnouncementPriority::high;
    if (text.endsWith(QLatin1String(" succeeded")) || text.startsWith(QLatin1String("Undid")) ||
        text.startsWith(QLatin1String("Undo failed")))
        return AnnouncementPriority::medium;
    return std::nullopt;
}

QString undoToolTip(const AppState &state)
{
    return state.operations().undoStepTitle() + QStringLiteral(" (Ctrl+Alt+Z)");
}

// Picks one kind by precedence: running activities, then the last error, then the transient
// message. With none of them the default content is returned, which is idle with height 0.
ActivityBarContent activityBarContent(const AppState &state)
{
    using Kind = ActivityBarContent::Kind;
    const QList<ActivityItem> &activities = state.activeActivities.get();
    if (!activities.isEmpty()) {
        QStringList titles;
        for (const ActivityItem &activity : activities)
            titles.append(activity.title);
        // The last activity supplies the label and the progress, and the others are just counted.
        // Three activities show the third title with "+2"; a single one leaves the count text
        // empty. The tooltip lists the titles of them all, one to a line.
        const qsizetype further = activities.size() - 1;
        return {Kind::activity,
                38,
                activities.last().title,
                further >= 1 ? QStringLiteral("+") + QString::number(further) : QString(),
                titles.join(QLatin1Char('\n')) + QLatin1Char('\n') + toggleHint,
                activities.last().progress};
    }
    if (const auto &error = state.lastError.get()) {
        const QString shown = GitTranscriptEntry::redactCredentials(*error);
        return {Kind::error, 26, shown, {}, QStringLiteral("Error: ") + shown + QLatin1Char('\n') + toggleHint, {}};
    }
    if (const auto &message = state.transientStatusMessage.get())
        return {Kind::completion, 26, *message, {}, *message + QLatin1Char('\n') + toggleHint, {}};
    return {};
}

} // namespace brindlemoor
