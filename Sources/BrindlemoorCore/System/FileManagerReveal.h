#pragma once
// Shows a file or folder selected in the desktop's file manager, through the freedesktop FileManager1
// interface on the session bus.

#include <QString>

namespace brindlemoor::FileManagerReveal {

// Asks without waiting for the answer; false when no file manager offers the interface, and the
// caller then opens the parent folder instead.
[[nodiscard]] bool showItem(const QString &path);

} // namespace brindlemoor::FileManagerReveal
