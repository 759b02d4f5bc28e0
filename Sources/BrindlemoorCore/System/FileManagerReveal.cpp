/*
 * Sends a ShowItems call over the session bus once it has found that a program owns the file
 * manager service name or can be started for it, and returns false when the bus or the service is
 * missing.
 */
#include "System/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

namespace brindlemoor::FileManagerReveal {

bool showItem(const QString &path)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An activatable service counts: the file manager starts for the call.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    if (!bus.interface()->isServiceRegistered(service).value() && !activatable.contains(service))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // True means only that the message was queued for sending, not that a window opened.
    return bus.send(call);
}

} // namespace brindlemoor::FileManagerReveal
