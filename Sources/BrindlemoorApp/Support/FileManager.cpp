/*
 * Sends one asynchronous D-Bus call to the file manager and falls back to `otherwise`, at once
 * when the service is not registered, or later when the reply is an error.
 */
#include "Support/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace brindlemoor {

void askFileManager(FileManagerShow show, const QString &path, QObject *context, std::function<void()> otherwise)
{
    const QString manager = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(manager)) {
        otherwise();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        manager, QStringLiteral("/org/freedesktop/FileManager1"), manager,
        show == FileManagerShow::item ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
    // Both methods take a list of URLs, so the single path goes as a list of one; a file named "a
    // b%" ends as "a%20b%25".
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    // Without a context the watcher stands in for it, so the reply is still handled and the
    // watcher, then without a parent, still deletes itself.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context ? context : watcher,
                     [otherwise = std::move(otherwise)](QDBusPendingCallWatcher *answered) {
                         if (answered->isError())
                             otherwise();
                         answered->deleteLater();
                     });
}

} // namespace brindlemoor
