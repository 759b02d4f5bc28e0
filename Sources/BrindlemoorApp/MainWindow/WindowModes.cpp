/*
 * Turns the mode, section, branch and Git status held in AppState into short strings, and gathers
 * the environment record for diagnostics. Nothing is cached here: the functions read AppState on
 * each call, so a result is as old as the call that made it. The presentation key and the feedback
 * name both look at the app mode first and read the active section just for a workspace. Both
 * build on the same section name, so changing one of those names changes the two results together.
 */
#include "MainWindow/WindowModes.h"

#include "MainWindow/WindowStatusTexts.h"
#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Stash/StashState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Diagnostics/DiagnosticsBundle.h"
#include "Git/GitInstallationProbe.h"
#include "Git/GitRunner.h"

#include <QCoreApplication>

namespace brindlemoor {

namespace {

using SectionKind = WorkspaceSection::Kind;

} // namespace

QString sectionKeyName(WorkspaceSection::Kind kind)
{
    // With no default label a compiler can warn when a new kind is left out; until it is added,
    // that kind would yield the empty string below. The names must stay distinct, or two sections
    // would share one presentation key.
    switch (kind) {
    case SectionKind::history:
        return QStringLiteral("history");
    case SectionKind::workingCopy:
        return QStringLiteral("working-copy");
    case SectionKind::stashes:
        return QStringLiteral("stashes");
    case SectionKind::pullRequests:
        return QStringLiteral("pull-requests");
    case SectionKind::branchesReview:
        return QStringLiteral("branches-review");
    case SectionKind::worktrees:
        return QStringLiteral("worktrees");
    case SectionKind::hooks:
        return QStringLiteral("hooks");
    case SectionKind::reflog:
        return QStringLiteral("reflog");
    case SectionKind::settings:
        return QStringLiteral("settings");
    }
    return {};
}

QString presentedSectionKey(const AppState &state)
{
    switch (state.appMode.get()) {
    case AppViewMode::repositoriesHome:
        return QStringLiteral("home");
    case AppViewMode::servicesHub:
        return QStringLiteral("services");
    case AppViewMode::repositoryWorkspace:
        break;
    }
    const WorkspaceSection &section = state.activeSection.get();
    // A history of refs/heads/main gives "workspace:history refs/heads/main", while the history
    // without a chosen branch gives "workspace:history", so moving between the two counts as a new
    // presentation.
    QString key = QStringLiteral("workspace:") + sectionKeyName(section.kind());
    // A branch ref cannot hold a space, so the two parts cannot run into each other.
    if (section.branchRef())
        key += QLatin1Char(' ') + *section.branchRef();
    return key;
}

QString historyHeaderText(const AppState &state)
{
    const auto withUpstream = [](const QString &name, const std::optional<QString> &upstream) {
        return upstream ? name + QStringLiteral(" > ") + *upstream : name;
    };
    // A branch named by the section wins over the all-branches switch and the checked-out branch.
    // For refs/heads/main with upstream origin/main the result is "main > origin/main"; a ref that
    // matches no listed branch is shown alone.
    if (const std::optional<QString> &ref = state.activeSection.get().branchRef()) {
        // The section names a branch by its full ref, so a tag or a remote branch of the same short
        // name is not taken for it.
        for (const BranchInfo &branch : state.session().branches.get()) {
            if (branch.fullRefName == *ref || branch.name == *ref)
                return withUpstream(shortHistoryRef(*ref), branch.upstreamName);
        }
        return shortHistoryRef(*ref);
    }
    if (state.history().historyAllBranches.get())
        return QStringLiteral("All Branches & Refs");
    const auto &status = state.session().status.get();
    if (!status)
        return QStringLiteral("HEAD");
    // A status without a branch name falls back to "HEAD".
    return withUpstream(status->branchName.value_or(QStringLiteral("HEAD")), status->upstreamName);
}

QString feedbackViewName(const AppState &state)
{
    switch (state.appMode.get()) {
    case AppViewMode::repositoriesHome:
        return QStringLiteral("repositories-home");
    case AppViewMode::servicesHub:
        return QStringLiteral("services-hub");
    case AppViewMode::repositoryWorkspace:
        break;
    }
    // Takes the kind alone and leaves the branch ref out, so the histories of two branches both
    // read "workspace.history".
    return QStringLiteral("workspace.") + sectionKeyName(state.activeSection.get().kind());
}

DiagnosticsEnvironment makeDiagnosticsEnvironment(const AppState &state)
{
    const QString version = QCoreApplication::applicationVersion();
    // Without a runner the path is empty and is still classified. The path itself goes no further
    // than this function: the record receives the display name of its kind.
    const QString git = state.runner() ? state.runner()->gitExecutableURL() : QString();
    return DiagnosticsEnvironment(version.isEmpty() ? QStringLiteral("0.1.0") : version, QStringLiteral("1"),
                                  DiagnosticsEnvironment::currentOSVersion(),
                                  DiagnosticsEnvironment::currentArchitecture(), state.gitVersionString.get(),
                                  displayName(GitInstallationProbe::classifyKind(git)), feedbackViewName(state),
                                  // The program ships in English alone, so that is the language it shows.
                                  QStringLiteral("en"));
}

} // namespace brindlemoor
