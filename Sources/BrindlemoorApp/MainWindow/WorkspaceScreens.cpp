#include "MainWindow/WorkspaceScreens.h"

namespace brindlemoor {

QWidget *buildWorkspaceScreen(const QString &screen, AppState &state, QWidget *parent)
{
    Q_UNUSED(screen);
    Q_UNUSED(state);
    Q_UNUSED(parent);
    return nullptr;
}

} // namespace brindlemoor
