/*
 * Splits worktree-relative paths into file name, folder and extension by text alone, without
 * asking the disk.
 */
#include "Repository/RepositoryRelativePath.h"

namespace brindlemoor::RepositoryRelativePath {

namespace {

QStringView trimmedRelativePath(QStringView path)
{
    // Slashes go first, so "./" ends as "." and not as an empty path.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    while (path.startsWith(QLatin1String("./")))
        path = path.sliced(2);
    return path;
}

} // namespace

QString fileName(QStringView path)
{
    const QStringView trimmed = trimmedRelativePath(path);
    const auto slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? trimmed : trimmed.sliced(slash + 1)).toString();
}

std::optional<QString> directory(QStringView path)
{
    const QStringView trimmed = trimmedRelativePath(path);
    const auto slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 counts as no folder, just like a bare file name.
    if (slash <= 0)
        return std::nullopt;
    return trimmed.first(slash).toString();
}

QString fileExtension(QStringView path)
{
    const QString name = fileName(path);
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // ".gitignore" has its dot at 0 and so no extension; "a.tar.gz" gives "gz".
    if (dot <= 0)
        return {};
    return name.sliced(dot + 1);
}

} // namespace brindlemoor::RepositoryRelativePath
