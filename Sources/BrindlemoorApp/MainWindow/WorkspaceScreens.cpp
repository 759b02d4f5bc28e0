#include "MainWindow/WorkspaceScreens.h"

#include "MainWindow/HistoryScreen.h"
#include "MainWindow/WindowToolbar.h"
#include "Windows/DialogConfirmer.h"

#include <QPointer>
#include "MainWindow/WorkingCopyScreen.h"

namespace brindlemoor {

QWidget *buildWorkspaceScreen(const QString &screen, AppState &state, QWidget *parent)
{
    if (screen == QLatin1String("history")) {
        const QPointer<QWidget> host(parent);
        auto confirmer = std::make_shared<DialogConfirmer>([host] { return host ? host->window() : nullptr; });
        auto *history = new HistoryScreen(state, std::move(confirmer), parent);
        if (parent) {
            if (auto *toolbar = parent->window()->findChild<WindowToolbar *>())
                history->attachSearchField(toolbar->searchField());
        }
        return history;
    }
    if (screen == QLatin1String("workingCopy"))
        return makeWorkingCopyScreen(state, parent);
    return nullptr;
}

} // namespace brindlemoor
