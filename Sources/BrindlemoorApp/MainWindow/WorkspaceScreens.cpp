/*
 * Builds the widget for a given app mode or workspace section and wires its requests to whatever
 * carries them out. Requests that need the window go to the controller found by walking up from
 * the parent, so the parent must already sit inside that window when a screen is built. Others go
 * straight to the integrations state or open a sheet over the screen. Connections name a receiver
 * as context, so they end when either side is destroyed.
 */
#include "MainWindow/WorkspaceScreens.h"

#include "CommitViews/CommitInspectorView.h"
#include "HistoryViews/ReflogWorkspaceView.h"
#include "Hosting/CreatePullRequestSheet.h"
#include "Hosting/MergePullRequestSheet.h"
#include "Hosting/PullRequestDetailPane.h"
#include "Hosting/PullRequestsWorkspaceView.h"
#include "Hosting/ServicesHubView.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "MainWindow/DesktopFiles.h"
#include "MainWindow/HistoryScreen.h"
#include "Commands/CommitCommands.h"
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
namespace {

// The window controller a screen is built for, found through the host it is built in.
MainWindowController *enclosingController(QWidget *parent)
{
    // The walk starts at the parent itself. A null parent, or one outside a main window, yields
    // null, and callers then leave their window requests unconnected while still returning the
    // screen.
    for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget())
        if (auto *controller = qobject_cast<MainWindowController *>(ancestor))
            return controller;
    return nullptr;
}

// The sheet ends when Escape or Cancel asks for it, or when its presenter closes it.
void presentSheet(SheetDialog *sheet)
{
    QObject::connect(sheet, &SheetDialog::cancelRequested, sheet, &QWidget::close);
    // The sheet deletes itself on closing, so it must be created with new and not used by its
    // presenter after that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before the sheet is shown, as a change on a visible window takes no
    // effect. open() returns at once, so results arrive through the sheet's signals.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// The detail of the selected pull request; its merge button presents the merge sheet, which hides
// once the merge is done and has the pane load the pull request again.
QWidget *pullRequestDetailPane(AppState &state, const PullRequestItem &pr, QWidget *parent)
{
    auto *pane = new PullRequestDetailPane(state, pr, parent);
    QObject::connect(pane, &PullRequestDetailPane::mergeRequested, pane, [&state, pane](const PullRequestItem &item) {
        // The detail and checks are read from the pane when merging is requested, so the sheet
        // starts from what the pane holds at that moment.
        auto *sheet = new MergePullRequestSheet(state, item, pane->detail(), pane->effectiveChecks(), pane);
        QObject::connect(sheet, &MergePullRequestSheet::merged, pane, [pane, sheet] {
            // Closing only schedules the deletion, so the sheet is still there while its own
            // merged signal is being handled.
            sheet->close();
            pane->mergeFinished(true);
        });
        presentSheet(sheet);
    });
    return pane;
}

QWidget *pullRequestsScreen(AppState &state, QWidget *parent)
{
    // The view is given a function that makes a detail pane, so a pane can be built for a chosen
    // pull request under the parent the view passes in.
    auto *pullRequests = new PullRequestsWorkspaceView(
        state, [&state](const PullRequestItem &pr, QWidget *paneParent) { return pullRequestDetailPane(state, pr, paneParent); },
        parent);
    QObject::connect(pullRequests, &PullRequestsWorkspaceView::createSheetRequested, pullRequests, [&state, pullRequests] {
        auto *sheet = new CreatePullRequestSheet(state, pullRequests);
        // The view is told the outcome on both ways out wired here: the created pull request on
        // success, nullopt on cancel. A new way of ending the sheet has to call
        // createSheetFinished too.
        QObject::connect(sheet, &CreatePullRequestSheet::created, pullRequests,
                         [pullRequests, sheet](const PullRequestItem &created) {
                             sheet->close();
                             pullRequests->createSheetFinished(created);
                         });
        // Connected before presentSheet adds its own handler for the same signal. Qt calls slots
        // in connection order, so the view hears of the cancel before the sheet closes.
        QObject::connect(sheet, &SheetDialog::cancelRequested, pullRequests,
                         [pullRequests] { pullRequests->createSheetFinished(std::nullopt); });
        presentSheet(sheet);
    });
    if (MainWindowController *controller = enclosingController(parent))
        QObject::connect(pullRequests, &PullRequestsWorkspaceView::openURLRequested, controller,
                         [controller](const QUrl &url) { controller->commands().openURL(url); });
    return pullRequests;
}

} // namespace

// The mode is decided first, and the section matters only for the repository workspace. The
// confirmer is moved into the one screen that is built, so no branch may use it afterwards. The
// returned widget belongs to the parent.
QWidget *buildWorkspaceScreen(const HostedScreen &screen, AppState &state, std::shared_ptr<Confirmer> confirmer,
                               QWidget *parent)
{
    switch (screen.mode) {
    case AppViewMode::repositoriesHome:
        return new RepositoriesHomeView(state, parent);
    case AppViewMode::servicesHub:
        return new ServicesHubView(state, std::move(confirmer), QDir::homePath(), parent);
    case AppViewMode::repositoryWorkspace:
        break;
    }
    using Kind = WorkspaceSection::Kind;
    switch (screen.section) {
    case Kind::history: {
        auto *history = new HistoryScreen(state, std::move(confirmer), parent);
        // The toolbar of this tab: the window holds one per tab, and the first found would be another's.
        for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
            // Only direct children are searched at each level, so the nearest ancestor that holds
            // a toolbar itself wins. A recursive search from a higher ancestor could reach into a
            // neighbouring tab.
            if (auto *toolbar = ancestor->findChild<WindowToolbar *>(QString(), Qt::FindDirectChildrenOnly)) {
                toolbar->withSearchField(history, [history](QLineEdit *field) { history->attachSearchField(field); });
                break;
            }
        }
        return history;
    }
    case Kind::hooks: {
        auto *hooks = new HooksWorkspaceView(state, std::move(confirmer), parent);
        IntegrationsState &integrations = state.integrations();
        QObject::connect(hooks, &HooksWorkspaceView::revealFileRequested, &integrations,
                         &IntegrationsState::revealInFileManager);
        QObject::connect(hooks, &HooksWorkspaceView::revealFolderRequested, hooks, &showFolderInFileManager);
        // An editor found among the outside tools, never the desktop's opener, which may run a script.
        QObject::connect(hooks, &HooksWorkspaceView::openInEditorRequested, &integrations,
                         [&integrations](const QString &path) {
                             // fromLocalFile keeps characters such as # as part of the path;
                             // parsing the plain string as a URL would cut a file named a#1.sh at
                             // the #.
                             integrations.openFileInExternalEditor(QUrl::fromLocalFile(path));
                         });
        return hooks;
    }
    case Kind::stashes:
        return buildStashScreen(state, std::move(confirmer), parent);
    case Kind::workingCopy: {
        auto *workingCopy = new WorkingCopyScreen(state, std::move(confirmer), parent);
        // Opening the settings is a window command, so the screen only asks and the controller
        // runs it.
        if (MainWindowController *controller = enclosingController(parent))
            QObject::connect(workingCopy, &WorkingCopyScreen::settingsRequested, controller,
                             [controller] { controller->run(CommandId::showSettings); });
        return workingCopy;
    }
    case Kind::branchesReview:
        return new BranchesReviewView(state, std::move(confirmer), parent);
    case Kind::worktrees: {
        auto *worktrees = new WorktreesView(state, std::move(confirmer), parent);
        if (MainWindowController *controller = enclosingController(parent))
            QObject::connect(worktrees, &WorktreesView::addWorktreeRequested, controller,
                             [controller] { controller->run(CommandId::addWorktree); });
        return worktrees;
    }
    case Kind::reflog: {
        // Built from the inside out: the diff pane goes into the inspector and the inspector into
        // the reflog view, and only that outermost view is given the host as parent here.
        auto *reflog = new ReflogWorkspaceView(
            state, new CommitInspectorView(state, makeCommitDiffPane(state, nullptr)), parent);
        // These three requests act on the repository through the controller's command context.
        // Without a controller the reflog can still be shown, but the requests have no receiver
        // here.
        if (MainWindowController *controller = enclosingController(parent)) {
            QObject::connect(reflog, &ReflogWorkspaceView::createBranchRequested, controller,
                             [controller](const QString &revision) {
                                 CommitCommands::createBranchAt(controller->commands(), revision);
                             });
            QObject::connect(reflog, &ReflogWorkspaceView::checkoutDetachedRequested, controller,
                             [controller](const QString &oid) {
                                 CommitCommands::checkoutDetached(controller->commands(), oid);
                             });
            // The reset mode chosen in the view is passed on unchanged together with the commit.
            QObject::connect(reflog, &ReflogWorkspaceView::resetRequested, controller,
                             [controller](const QString &oid, ResetMode mode) {
                                 CommitCommands::resetCurrentBranch(controller->commands(), oid, mode);
                             });
        }
        return reflog;
    }
    case Kind::pullRequests:
        return pullRequestsScreen(state, parent);
    case Kind::settings:
        return new RepositorySettingsView(state, std::move(confirmer), parent);
    }
    // Reached only when the section matches none of the cases, so a caller has to be ready for
    // null.
    return nullptr;
}

} // namespace brindlemoor
