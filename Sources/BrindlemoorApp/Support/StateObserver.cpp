#include "Support/StateObserver.h"

namespace brindlemoor {

StateObserver::StateObserver(TrackedObject *source, QSet<int> keys, std::function<void()> render, QObject *parent)
    : QObject(parent), m_keys(std::move(keys)), m_render(std::move(render))
{
    connect(source, &TrackedObject::changed, this, &StateObserver::sourceChanged);
}

void StateObserver::sourceChanged(int key)
{
    if (m_pending || !m_keys.contains(key))
        return;
    m_pending = true;
    // Queued behind everything this turn still does, so a refresh that writes ten values renders once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            m_render();
        },
        Qt::QueuedConnection);
}

} // namespace brindlemoor
