#pragma once
// Files handed to the desktop: opened with their default application, or shown in the file manager.

#include "State/SafetyConfirmations.h"

#include <QString>

namespace brindlemoor {

// The file manager shows the file selected where it offers that; else the file's folder opens.
void revealInFileManager(const QString &path);
// The folder itself, nothing selected in it.
void showFolderInFileManager(const QString &folder);
[[nodiscard]] SafetyConfirmations::FileOpener desktopFileOpener();

} // namespace brindlemoor
