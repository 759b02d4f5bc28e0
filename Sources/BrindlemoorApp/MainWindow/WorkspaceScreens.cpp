#include "MainWindow/WorkspaceScreens.h"

#include "MainWindow/WorkingCopyScreen.h"

namespace brindlemoor {

QWidget *buildWorkspaceScreen(const QString &screen, AppState &state, QWidget *parent)
{
    if (screen == QLatin1String("workingCopy"))
        return makeWorkingCopyScreen(state, parent);
    return nullptr;
}

} // namespace brindlemoor
