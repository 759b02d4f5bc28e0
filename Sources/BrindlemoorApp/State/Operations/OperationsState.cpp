// The operations' construction and the conflict resolver's request to the window.

#include "State/Operations/OperationsState.h"

#include "State/AppState.h"

#include <QMetaMethod>

namespace brindlemoor {

OperationsState::OperationsState(AppState &app) : m_app(app) {}

OperationsState::~OperationsState() = default;

void OperationsState::requestConflictResolver(const QString &path)
{
    emit conflictResolverRequested(path);
}

bool OperationsState::canPresentConflictResolver() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&OperationsState::conflictResolverRequested));
}

} // namespace brindlemoor
