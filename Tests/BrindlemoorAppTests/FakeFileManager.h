#pragma once
// org.freedesktop.FileManager1 for tests, on a session-bus connection of its own: it notes the items
// it was asked to show and answers at once. Tests running side by side share the session bus, so it
// waits its turn for the name while another test holds it.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>

namespace brindlemoor::test {

class FakeFileManager final : public QDBusVirtualObject {
public:
    FakeFileManager()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager")))
    {
        if (!m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), this))
            return;
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!(m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) &&
               !deadline.hasExpired())
            QThread::msleep(20);
    }
    ~FakeFileManager() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }
    FakeFileManager(const FakeFileManager &) = delete;
    FakeFileManager &operator=(const FakeFileManager &) = delete;

    [[nodiscard]] bool registered() const { return m_registered; }
    [[nodiscard]] QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    // Called on the bus's own thread.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        {
            const QMutexLocker lock(&m_mutex);
            m_shown.append(message.arguments().value(0).toStringList());
        }
        connection.send(message.createReply());
        return true;
    }
    [[nodiscard]] QStringList shown() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_shown;
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    mutable QMutex m_mutex;
    QStringList m_shown;
};

} // namespace brindlemoor::test
