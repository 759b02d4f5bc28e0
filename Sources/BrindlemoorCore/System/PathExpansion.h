#pragma once
// Shell-style path helpers shared by the open requests and the launcher installer: "~" expansion and
// symbolic-link resolution of paths that need not exist.

#include <QString>

namespace brindlemoor {

// "~" and "~/x" name the home folder, "~user/x" that user's; an unknown user leaves the path unchanged.
[[nodiscard]] QString expandTilde(const QString &path);
// Resolves the links of the longest part of an absolute path that exists and keeps the rest as written.
[[nodiscard]] QString resolvingSymlinks(const QString &absolutePath);

} // namespace brindlemoor
