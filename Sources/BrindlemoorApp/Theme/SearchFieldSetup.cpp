/*
 * Works out what the search field shows from the application state alone, changing nothing. The
 * mode is looked at first: the home and services screens have a search of their own, and the
 * workspace goes on to its active section. A section with a query returns it with its placeholder,
 * and the others return a disabled field that shows the section's title.
 */
#include "Theme/SearchFieldSetup.h"

#include "State/Accounts/AccountsState.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Stash/StashState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "History/HistorySearch.h"

namespace brindlemoor {

namespace {

using SectionKind = WorkspaceSection::Kind;

// The placeholder of a section whose screen takes no search.
QString idleSectionPlaceholder(SectionKind kind)
{
    switch (kind) {
    case SectionKind::pullRequests:
        return QStringLiteral("Pull Requests");
    case SectionKind::branchesReview:
        return QStringLiteral("Branches Review");
    case SectionKind::worktrees:
        return QStringLiteral("Worktrees");
    case SectionKind::hooks:
        return QStringLiteral("Git Hooks");
    case SectionKind::reflog:
        return QStringLiteral("Reflog");
    case SectionKind::settings:
        return QStringLiteral("Settings");
    default:
        // Kinds not listed get an empty placeholder, so a section added without a case here shows
        // a blank disabled field.
        return {};
    }
}

} // namespace

SearchFieldSetup searchFieldSetup(const AppState &state)
{
    switch (state.appMode.get()) {
    case AppViewMode::repositoriesHome:
        return {true, QStringLiteral("Search for Repositories"), state.home().repoSearchQuery.get()};
    case AppViewMode::servicesHub:
        return {true, QStringLiteral("Search Remote Repositories"), state.accounts().serviceRepoSearchQuery.get()};
    case AppViewMode::repositoryWorkspace:
        break;
    }
    const SectionKind kind = state.activeSection.get().kind();
    switch (kind) {
    case SectionKind::history:
        // The placeholder depends on the chosen search scope, so a change of scope alone changes
        // the result.
        return {true, placeholder(state.history().historySearchScope.get()), state.history().historySearchQuery.get()};
    case SectionKind::workingCopy:
        return {true, QStringLiteral("Filter Changed Files"), state.workingCopy().workingCopyFilterQuery.get()};
    case SectionKind::stashes:
        return {true, QStringLiteral("Filter Stashes"), state.stash().stashFilterQuery.get()};
    default:
        return {false, idleSectionPlaceholder(kind), QString()};
    }
}

} // namespace brindlemoor
