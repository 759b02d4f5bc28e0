/*
 * Turns a delay into a call on the context's event loop by way of a timer object that deletes
 * itself. sleep() turns away a cancelled token or a null context without a call, then creates a
 * SleepTimer as a child of the context. Timeout or cancellation ends that object, and so does the
 * destruction of the context.
 */
#include "Support/Clock.h"

#include <QTimer>

#include <optional>

namespace brindlemoor {

namespace {

// One sleep: a single-shot timer owned by the context, stopped at once when the token is cancelled.
class SleepTimer final : public QObject {
public:
    SleepTimer(std::chrono::milliseconds delay, const CancellationToken &token, QObject *context,
               std::function<void()> fire)
        : QObject(context), m_fire(std::move(fire))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Moved to a local because the callback may delete the context, and with it this child
            // object, while it is still running.
            const std::function<void()> callback = std::move(m_fire);
            deleteLater();
            if (!m_cancelled)
                callback();
        });
        m_timer.start(delay);
        // Cancellation comes from the GUI thread, where the timer lives.
        m_stop.emplace(token.stopToken(), [this] {
            m_cancelled = true;
            m_timer.stop();
            deleteLater();
        });
    }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
    bool m_cancelled = false;
    // Declared last so that it is destroyed first, while the timer its callback stops still
    // exists.
    std::optional<CancellationCallback> m_stop;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    void sleep(std::chrono::milliseconds delay, const CancellationToken &token, QObject *context,
               std::function<void()> fire) override
    {
        if (token.isCancelled() || !context)
            return;
        new SleepTimer(delay, token, context, std::move(fire));
    }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace brindlemoor
