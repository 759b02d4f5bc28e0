#pragma once
// Observable stored values of a state object. Assigning a value equal to the stored one stays quiet;
// a different value, any value of a type that notifies always, and every in-place change emit the
// owner's changed(key). A write-back hook runs after every write, also a quiet one; a normaliser
// rewrites every assigned value before it is compared and stored.

#include <QObject>

#include <concepts>
#include <functional>
#include <utility>

namespace brindlemoor {

// The owner of tracked values: one signal for all of them, carrying the value's key.
class TrackedObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyChanged(int key) { emit changed(key); }

signals:
    void changed(int key);
};

enum class NotifyPolicy {
    whenDifferent, // quiet when the new value equals the stored one
    always, // every assignment notifies (types without a meaningful equality)
};

template <class T>
constexpr NotifyPolicy defaultNotifyPolicy = std::equality_comparable<T> ? NotifyPolicy::whenDifferent
                                                                         : NotifyPolicy::always;

template <class T, NotifyPolicy policy = defaultNotifyPolicy<T>>
class Tracked final {
public:
    template <class Key>
    Tracked(TrackedObject *owner, Key key, T initial = T{})
        : m_owner(owner), m_key(static_cast<int>(key)), m_value(std::move(initial))
    {
    }
    Tracked(const Tracked &) = delete;
    Tracked &operator=(const Tracked &) = delete;

    [[nodiscard]] const T &get() const noexcept { return m_value; }
    operator const T &() const noexcept { return m_value; } // NOLINT: reads like the plain value
    const T *operator->() const noexcept { return &m_value; }
    [[nodiscard]] int key() const noexcept { return m_key; }

    Tracked &operator=(T value)
    {
        assign(std::move(value));
        return *this;
    }

    void assign(T value)
    {
        if (m_normalize)
            m_normalize(value);
        bool differs = true;
        if constexpr (policy == NotifyPolicy::whenDifferent)
            differs = !(m_value == value);
        m_value = std::move(value);
        afterWrite(differs);
    }

    // Changes the value in place; always notifies, whether or not it changed.
    template <class Edit>
    decltype(auto) mutate(Edit &&edit)
    {
        struct Finish {
            Tracked *self;
            ~Finish() { self->afterWrite(true); }
        } finish{this};
        return std::forward<Edit>(edit)(m_value);
    }

    // Stores without notifying and without the write-back, for values read back at construction.
    void initialize(T value) { m_value = std::move(value); }

    void setWriteBack(std::function<void(const T &)> writeBack) { m_writeBack = std::move(writeBack); }
    void setNormalizer(std::function<void(T &)> normalize) { m_normalize = std::move(normalize); }

private:
    void afterWrite(bool notify)
    {
        if (m_writeBack)
            m_writeBack(m_value);
        if (notify)
            m_owner->notifyChanged(m_key);
    }

    TrackedObject *m_owner;
    int m_key;
    T m_value;
    std::function<void(const T &)> m_writeBack;
    std::function<void(T &)> m_normalize;
};

template <class T>
using AlwaysTracked = Tracked<T, NotifyPolicy::always>;

} // namespace brindlemoor
