#include "Support/StateObserver.h"

#include <utility>

namespace brindlemoor {

StateObserver::StateObserver(TrackedObject *source, QSet<int> keys, std::function<void()> render, QObject *parent)
    : StateObserver(std::move(render), parent)
{
    watch(source, keys);
}

StateObserver::StateObserver(std::function<void()> render, QObject *parent)
    : QObject(parent), m_render(std::move(render))
{
}

void StateObserver::watch(TrackedObject *source, const QSet<int> &keys)
{
    if (!m_firstSource)
        m_firstSource = source;
    auto found = m_keys.find(source);
    if (found != m_keys.end()) {
        found->unite(keys);
        return;
    }
    m_keys.insert(source, keys);
    connect(source, &TrackedObject::changed, this, [this, source](int key) { sourceChanged(source, key); });
    // A source that goes first leaves no stale entry behind that a new object at its address could match.
    connect(source, &QObject::destroyed, this, [this, source] { m_keys.remove(source); });
}

void StateObserver::sourceChanged(const TrackedObject *source, int key)
{
    if (m_pending || !m_keys.value(source).contains(key))
        return;
    m_pending = true;
    // Queued behind everything this turn still does, so a refresh that writes ten values renders once.
    QMetaObject::invokeMethod(this, &StateObserver::renderNow, Qt::QueuedConnection);
}

void StateObserver::renderNow()
{
    if (!std::exchange(m_pending, false))
        return;
    m_render();
}

} // namespace brindlemoor
