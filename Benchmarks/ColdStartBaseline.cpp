// The yardstick of the start-up benchmark: a Qt Widgets program that shows an empty main window and
// ends after its first paint.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

namespace {

class FirstPaint final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    FirstPaint probe;
    window.installEventFilter(&probe);
    window.resize(1180, 760);
    window.show();
    return QApplication::exec();
}
