#pragma once
// A view's subscription to the tracked values it reads: every change of those keys during one turn
// of the event loop ends in one call of its render function, at the start of the next turn.

#include "Support/Tracked.h"

#include <QObject>
#include <QPointer>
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

    // Adds keys to the subscription.
    template <class Key>
    void watch(std::initializer_list<Key> keys)
    {
        m_keys.unite(toInts(keys));
    }
    [[nodiscard]] bool isRenderPending() const { return m_pending; }

private:
    template <class Key>
    static QSet<int> toInts(std::initializer_list<Key> keys)
    {
        QSet<int> ints;
        for (const Key key : keys)
            ints.insert(static_cast<int>(key));
        return ints;
    }
    void sourceChanged(int key);

    QSet<int> m_keys;
    std::function<void()> m_render;
    bool m_pending = false;
};

} // namespace brindlemoor
