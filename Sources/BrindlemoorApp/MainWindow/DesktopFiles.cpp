#include "MainWindow/DesktopFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace brindlemoor {

namespace {

// Asks the file manager over D-Bus; else the folder opens as a location.
void askFileManager(const QString &method, const QString &path, const QString &fallbackFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString manager = QStringLiteral("org.freedesktop.FileManager1");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(manager)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(fallbackFolder));
        return;
    }
    QDBusMessage show =
        QDBusMessage::createMethodCall(manager, QStringLiteral("/org/freedesktop/FileManager1"), manager, method);
    show << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    bus.asyncCall(show);
}

} // namespace

void revealInFileManager(const QString &path)
{
    askFileManager(QStringLiteral("ShowItems"), path, QFileInfo(path).absolutePath());
}

void showFolderInFileManager(const QString &folder)
{
    askFileManager(QStringLiteral("ShowFolders"), folder, folder);
}

SafetyConfirmations::FileOpener desktopFileOpener()
{
    return {[](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }, &revealInFileManager};
}

} // namespace brindlemoor
