/*
 * Delays a callback until a window has painted or a time limit has passed, whichever comes first.
 * A hook parented to the window filters its events and starts a timer; both lead to one guarded
 * function, which queues the callback and the hook's own deletion.
 */
#include "Windows/FirstPaint.h"

#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

namespace brindlemoor {

namespace {

class FirstPaintHook final : public QObject {
public:
    FirstPaintHook(QWidget &window, std::function<void()> run, std::chrono::milliseconds limit)
        : QObject(&window), m_window(window), m_run(std::move(run))
    {
        window.installEventFilter(this);
        QTimer::singleShot(limit, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint)
            fire();
        return QObject::eventFilter(watched, event);
    }

private:
    void fire()
    {
        // The timer still goes off after a paint, so the later caller must find the work already
        // taken.
        if (m_fired)
            return;
        m_fired = true;
        m_window.removeEventFilter(this);
        // Queued: the paint in progress reaches the screen before the work starts.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Held on the stack, the callback outlives the hook should it delete the window.
                const std::function<void()> run = std::move(m_run);
                deleteLater();
                if (run)
                    run();
            },
            Qt::QueuedConnection);
    }

    QWidget &m_window;
    std::function<void()> m_run;
    bool m_fired = false;
};

} // namespace

void FirstPaint::runAfter(QWidget &window, std::function<void()> run, std::chrono::milliseconds limit)
{
    new FirstPaintHook(window, std::move(run), limit);
}

} // namespace brindlemoor
