/*
 * Passes requests to show a file or folder to askFileManager(), each with a fallback that opens a
 * folder through QDesktopServices.
 */
#include "MainWindow/DesktopFiles.h"

#include "Support/FileManager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace brindlemoor {

void revealInFileManager(const QString &path)
{
    // Captured by value for the fallback, which opens /a/b when path is /a/b/c.txt.
    const QString folder = QFileInfo(path).absolutePath();
    askFileManager(FileManagerShow::item, path, nullptr,
                   [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
}

void showFolderInFileManager(const QString &folder)
{
    askFileManager(FileManagerShow::folder, folder, nullptr,
                   [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
}

SafetyConfirmations::FileOpener desktopFileOpener()
{
    return {[](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }, &revealInFileManager};
}

} // namespace brindlemoor
