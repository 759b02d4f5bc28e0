#pragma once
// Paths relative to the worktree root, as text. Each function first drops trailing "/" and then
// leading "./" pairs.

#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor::RepositoryRelativePath {

[[nodiscard]] QString fileName(QStringView path);
[[nodiscard]] std::optional<QString> directory(QStringView path);
[[nodiscard]] QString fileExtension(QStringView path);

} // namespace brindlemoor::RepositoryRelativePath
