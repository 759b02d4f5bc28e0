// Moving between the repositories a window has shown, like a browser, and to the home and the
// services hub, which Back leaves for the repository and the screen it was opened from. The stacks hold worktree
// roots; back and forward reopen through openRepository, which records nothing itself for them.

#include "State/AppState.h"

#include "State/Accounts/AccountsState.h"
#include "State/Home/HomeState.h"
#include "State/Session/SessionState.h"
#include "Support/LoadSteps.h"

namespace brindlemoor {

bool AppState::canGoBack() const
{
    return !navBackStack->isEmpty() || appMode.get() == AppViewMode::repositoryWorkspace;
}

bool AppState::canGoForward() const
{
    return !navForwardStack->isEmpty();
}

std::optional<QString> AppState::historySectionBranch() const
{
    return activeSection->branchRef();
}

void AppState::goBack(std::function<void()> done)
{
    if (navBackStack->isEmpty()) {
        if (appMode.get() == AppViewMode::repositoryWorkspace)
            showRepositoriesHome();
        LoadSteps::finish(done);
        return;
    }
    QString target;
    navBackStack.mutate([&](QStringList &stack) { target = stack.takeLast(); });
    const std::optional<QString> root = session().currentWorktreeRoot();
    // The hub was opened over this repository, which stayed open: Back shows it as it was left, on
    // the screen the hub was opened from, rather than opening it anew on its history.
    if (root && appMode.get() == AppViewMode::servicesHub && SessionState::isSameFolder(target, *root)) {
        appMode = AppViewMode::repositoryWorkspace;
        LoadSteps::finish(done);
        return;
    }
    if (root && appMode.get() == AppViewMode::repositoryWorkspace)
        navForwardStack.mutate([&](QStringList &stack) { stack.append(*root); });
    session().openRepository(target, false, std::move(done));
}

void AppState::goForward(std::function<void()> done)
{
    if (navForwardStack->isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    QString target;
    navForwardStack.mutate([&](QStringList &stack) { target = stack.takeLast(); });
    if (const std::optional<QString> root = session().currentWorktreeRoot(); root && appMode.get() == AppViewMode::repositoryWorkspace)
        navBackStack.mutate([&](QStringList &stack) { stack.append(*root); });
    session().openRepository(target, false, std::move(done));
}

void AppState::showRepositoriesHome(std::function<void()> done)
{
    if (appMode.get() == AppViewMode::repositoriesHome) {
        LoadSteps::finish(done);
        return;
    }
    if (const std::optional<QString> root = session().currentWorktreeRoot();
        root && (navForwardStack->isEmpty() || !SessionState::isSameFolder(navForwardStack->last(), *root)))
        navForwardStack.mutate([&](QStringList &stack) { stack.append(*root); });
    appMode = AppViewMode::repositoriesHome;
    home().refreshAllRepoSummaries(std::move(done));
}

void AppState::showServicesHub(std::function<void()> done)
{
    // From a repository, Back leads to it again, as it does from a repository opened after it.
    if (const std::optional<QString> root = session().currentWorktreeRoot();
        root && appMode.get() == AppViewMode::repositoryWorkspace &&
        (navBackStack->isEmpty() || !SessionState::isSameFolder(navBackStack->last(), *root)))
        navBackStack.mutate([&](QStringList &stack) { stack.append(*root); });
    if (appMode.get() != AppViewMode::servicesHub)
        appMode = AppViewMode::servicesHub;
    const std::optional<QUuid> account = accounts().selectedServiceAccountId.get();
    if (account && !accounts().serviceReposByAccount->contains(*account)) {
        accounts().loadServiceAccount(*account, std::move(done));
        return;
    }
    LoadSteps::finish(done);
}

} // namespace brindlemoor
