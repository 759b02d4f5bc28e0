// The yardstick of the start-up benchmark: a Qt Widgets program that shows an empty main window,
// prints the moment of its first paint as the program does, and ends there.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>

#include <chrono>
#include <cstdio>

namespace {

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QElapsedTimer started) : m_started(started) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            const auto clock = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::printf("first-paint-ms %lld clock-us %lld\n", static_cast<long long>(m_started.elapsed()),
                        static_cast<long long>(clock.count()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_started;
    bool m_reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    QApplication application(argc, argv);
    QMainWindow window;
    FirstPaint probe(started);
    window.installEventFilter(&probe);
    window.resize(1180, 760);
    window.show();
    return QApplication::exec();
}
