// The stash screen in the window: built over the window's diff views and file rows, its filter kept
// in the toolbar's field, its create-branch and patch-export requests run as the window's commands.

#include "MainWindow/MainWindowController.h"

#include "CommitViews/CommitDiffPane.h"
#include "CommitViews/CommitInspectorRows.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "Commands/ContextMenus.h"
#include "Commands/StashCommands.h"
#include "Commands/StashMenuItems.h"
#include "Theme/SearchFieldSetup.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Stash/StashesWorkspaceView.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "Support/StateObserver.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace brindlemoor {

// The view is built first and then tied to the nearest MainWindowController among the parent and
// its ancestors. If there is none, the view is still returned, but without the branch and patch
// connections, the menu fillers and the toolbar update.
QWidget *buildStashScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
{
    CommitDiffPane *pane = makeCommitDiffPane(state, nullptr);
    StashDiffParts parts;
    parts.diffPane = pane;
    // The callback holds a bare pointer, so the pane must live as long as the callback can be
    // called.
    parts.showDiff = [pane](const std::optional<DiffDocument> &document, const QString &newTitle) {
        pane->setColumnTitles(QStringLiteral("Base"), newTitle);
        pane->showDiff(document, QString(), std::nullopt, std::nullopt);
    };
    parts.layoutPicker = makeDiffLayoutPicker(state, nullptr);
    parts.fileRowDelegate = new CommitFileRowDelegate(nullptr);
    auto *view = new StashesWorkspaceView(state, std::move(confirmer), std::move(parts), parent);
    for (QWidget *ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
        auto *controller = qobject_cast<MainWindowController *>(ancestor);
        if (!controller)
            continue;
        // The controller is the connection's context: Qt drops the connection when it is
        // destroyed, so the captured pointer is not used after that.
        QObject::connect(view, &StashesWorkspaceView::createBranchRequested, controller,
                         [controller](const StashInfo &stash) {
                             StashCommands::presentCreateBranch(controller->commands(), stash);
                         });
        QObject::connect(view, &StashesWorkspaceView::exportPatchRequested, controller,
                         [controller](const StashInfo &stash) { StashCommands::exportPatch(controller->commands(), stash); });
        // Its menus run their commands in the window.
        const QPointer<MainWindowController> window(controller);
        // The menu fillers keep copies of this runner with no connection to end them, so it holds
        // a guarded pointer; once the window is gone a command does nothing.
        const CommandRunner run = [window](CommandId id, const CommandPayload &payload) {
            if (window)
                window->run(id, payload);
        };
        // The entries are worked out when a menu is filled, so they match the stashes and
        // selection of that moment. The state is captured by reference and must outlive the view.
        view->setMenuFillers(
            {[&state, run](QMenu &menu, const QSet<QString> &ids, bool canSave) {
                 fillStashMenu(menu,
                               stashContextMenuEntries(ids, state.session().stashes.get(),
                                                       state.stash().selectedStashDetail.get(), canSave),
                               state, run);
             },
             [&state, run](QMenu &menu) {
                 fillStashMenu(menu, bulkMenuEntries(!state.stash().selectedStashOIDs->isEmpty()), state, run);
             }});
        // A filter cleared on the screen empties the toolbar's field too.
        new StateObserver(
            &state.stash(), {StashKey::stashFilterQuery},
            [window, &state] {
                // The filter can change while another section or mode is showing; the toolbar's
                // field is then left alone, so that its text is not replaced by the wrong setup.
                if (window && window->toolbar() &&
                    state.activeSection->kind() == WorkspaceSection::Kind::stashes &&
                    state.appMode.get() == AppViewMode::repositoryWorkspace) {
                    const SearchFieldSetup search = searchFieldSetup(state);
                    window->toolbar()->setUpSearchField(search.enabled, search.placeholder, search.text);
                }
            },
            view);
        // Stopping at the first controller keeps the signals from being connected twice.
        break;
    }
    return view;
}

} // namespace brindlemoor
