#include "MainWindow/WorkspaceScreens.h"

#include "CommitViews/CommitInspectorView.h"
#include "HistoryViews/ReflogWorkspaceView.h"
#include "Hosting/PullRequestsWorkspaceView.h"
#include "Hosting/ServicesHubView.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "MainWindow/DesktopFiles.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkingCopyScreen.h"
#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "Workspaces/BranchesReviewView.h"
#include "Workspaces/HooksWorkspaceView.h"
#include "Workspaces/RepositorySettingsView.h"
#include "Workspaces/WorktreesView.h"

#include <QDir>
#include <QUrl>

namespace brindlemoor {

QWidget *buildWorkspaceScreen(const QString &screen, AppState &state, std::shared_ptr<Confirmer> confirmer,
                               QWidget *parent)
{
    if (screen == QLatin1String("history")) {
        auto *history = new HistoryScreen(state, std::move(confirmer), parent);
        // The toolbar of this tab: the window holds one per tab, and the first found would be another's.
        for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
            if (auto *toolbar = ancestor->findChild<WindowToolbar *>(QString(), Qt::FindDirectChildrenOnly)) {
                history->attachSearchField(toolbar->searchField());
                break;
            }
        }
        return history;
    }
    if (screen == QLatin1String("home"))
        return new RepositoriesHomeView(state, parent);
    if (screen == QLatin1String("services"))
        return new ServicesHubView(state, std::move(confirmer), QDir::homePath(), parent);
    if (screen == QLatin1String("hooks")) {
        auto *hooks = new HooksWorkspaceView(state, std::move(confirmer), parent);
        IntegrationsState &integrations = state.integrations();
        QObject::connect(hooks, &HooksWorkspaceView::revealFileRequested, &integrations,
                         &IntegrationsState::revealInFileManager);
        QObject::connect(hooks, &HooksWorkspaceView::revealFolderRequested, hooks, &showFolderInFileManager);
        // An editor found among the outside tools, never the desktop's opener, which may run a script.
        QObject::connect(hooks, &HooksWorkspaceView::openInEditorRequested, &integrations,
                         [&integrations](const QString &path) {
                             integrations.openFileInExternalEditor(QUrl::fromLocalFile(path));
                         });
        return hooks;
    }
    if (screen == QLatin1String("stashes"))
        return buildStashScreen(state, std::move(confirmer), parent);
    if (screen == QLatin1String("workingCopy"))
        return new WorkingCopyScreen(state, std::move(confirmer), parent);
    if (screen == QLatin1String("branches-review"))
        return new BranchesReviewView(state, std::move(confirmer), parent);
    if (screen == QLatin1String("worktrees")) {
        auto *worktrees = new WorktreesView(state, std::move(confirmer), parent);
        for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
            if (auto *controller = qobject_cast<MainWindowController *>(ancestor)) {
                QObject::connect(worktrees, &WorktreesView::addWorktreeRequested, controller,
                                 &MainWindowController::showAddWorktreeSheet);
                break;
            }
        }
        return worktrees;
    }
    if (screen == QLatin1String("reflog")) {
        auto *reflog = new ReflogWorkspaceView(
            state, new CommitInspectorView(state, makeCommitDiffPane(state, nullptr)), parent);
        for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
            if (auto *controller = qobject_cast<MainWindowController *>(ancestor)) {
                QObject::connect(reflog, &ReflogWorkspaceView::createBranchRequested, controller,
                                 &MainWindowController::contextCreateBranchFromRef);
                QObject::connect(reflog, &ReflogWorkspaceView::checkoutDetachedRequested, controller,
                                 &MainWindowController::checkoutCommitDetached);
                QObject::connect(reflog, &ReflogWorkspaceView::resetRequested, controller,
                                 &MainWindowController::resetCurrentBranch);
                break;
            }
        }
        return reflog;
    }
    if (screen == QLatin1String("pullRequests")) {
        auto *pullRequests = new PullRequestsWorkspaceView(state, {}, parent);
        for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
            if (auto *controller = qobject_cast<MainWindowController *>(ancestor)) {
                QObject::connect(pullRequests, &PullRequestsWorkspaceView::openURLRequested, controller,
                                 &MainWindowController::openURL);
                break;
            }
        }
        return pullRequests;
    }
    if (screen == QLatin1String("settings"))
        return new RepositorySettingsView(state, std::move(confirmer), parent);
    return nullptr;
}

} // namespace brindlemoor
