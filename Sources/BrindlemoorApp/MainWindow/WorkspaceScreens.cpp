#include "MainWindow/WorkspaceScreens.h"

#include "MainWindow/HistoryScreen.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkingCopyScreen.h"

namespace brindlemoor {

QWidget *buildWorkspaceScreen(const QString &screen, AppState &state, std::shared_ptr<Confirmer> confirmer,
                               QWidget *parent)
{
    if (screen == QLatin1String("history")) {
        auto *history = new HistoryScreen(state, std::move(confirmer), parent);
        if (parent) {
            if (auto *toolbar = parent->window()->findChild<WindowToolbar *>())
                history->attachSearchField(toolbar->searchField());
        }
        return history;
    }
    if (screen == QLatin1String("workingCopy"))
        return new WorkingCopyScreen(state, std::move(confirmer), parent);
    return nullptr;
}

} // namespace brindlemoor
