#pragma once
// A view's subscription to the tracked values it reads, on one or more state objects: every change
// of those keys during one turn of the event loop, whichever object made it, ends in one call of its
// render function, at the start of the next turn.

#include "Support/Tracked.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <initializer_list>

namespace brindlemoor {

class StateObserver final : public QObject {
    Q_OBJECT
public:
    template <class Key>
    StateObserver(TrackedObject *source, std::initializer_list<Key> keys, std::function<void()> render,
                  QObject *parent = nullptr)
        : StateObserver(source, toInts(keys), std::move(render), parent)
    {
    }
    StateObserver(TrackedObject *source, QSet<int> keys, std::function<void()> render, QObject *parent = nullptr);
    // No source yet: the keys come with watch(source, keys).
    explicit StateObserver(std::function<void()> render, QObject *parent = nullptr);

    // Adds keys of the first source to the subscription.
    template <class Key>
    void watch(std::initializer_list<Key> keys)
    {
        watch(m_firstSource, toInts(keys));
    }
    // Adds keys of another (or the same) source; its changes share the one render per turn.
    template <class Key>
    void watch(TrackedObject *source, std::initializer_list<Key> keys)
    {
        watch(source, toInts(keys));
    }
    void watch(TrackedObject *source, const QSet<int> &keys);
    [[nodiscard]] bool isRenderPending() const { return m_pending; }
    // The render a change asked for, now rather than at the next turn (a screen coming into view
    // before the window paints it); nothing when none is pending.
    void renderNow();

private:
    template <class Key>
    static QSet<int> toInts(std::initializer_list<Key> keys)
    {
        QSet<int> ints;
        for (const Key key : keys)
            ints.insert(static_cast<int>(key));
        return ints;
    }
    void sourceChanged(const TrackedObject *source, int key);

    TrackedObject *m_firstSource = nullptr;
    // Keys are per source: two state objects number their keys independently.
    QHash<const TrackedObject *, QSet<int>> m_keys;
    std::function<void()> m_render;
    bool m_pending = false;
};

} // namespace brindlemoor
