/*
 * Works out folder names and paths as text alone: nothing here creates a folder or checks that one
 * exists. A name taken from an address can still be unusable, so folderNameProblem is a separate
 * check, and resolvedFolder relies on joinedPath for relative and empty input.
 */
#include "State/Home/RepositoryFolders.h"

#include <QDir>
#include <QStringList>

namespace brindlemoor::RepositoryFolders {

QString inferredRepoName(const QString &remoteURL)
{
    // Empty pieces are skipped, so a trailing slash does no harm: "team/app.git/" gives "app". An
    // address of just ".git" gives an empty name, which folderNameProblem refuses.
    const QStringList pieces = remoteURL.trimmed().split(u'/', Qt::SkipEmptyParts);
    QString name = pieces.isEmpty() ? QStringLiteral("repository") : pieces.last();
    if (name.endsWith(QLatin1String(".git")))
        name.chop(4);
    return name;
}

std::optional<QString> folderNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("The folder name is empty.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("“") + name + QStringLiteral("” cannot be the name of a new folder.");
    if (name.startsWith(u'-'))
        return QStringLiteral("A folder name cannot start with “-”.");
    if (name.contains(u'/'))
        return QStringLiteral("A folder name cannot contain “/”.");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A folder name cannot contain control characters.");
    return std::nullopt;
}

QString joinedPath(const QString &parent, const QString &name)
{
    if (parent.isEmpty())
        return name;
    if (name.isEmpty())
        return parent;
    // A parent that already ends in a slash gets no second one: "/" and "app" give "/app".
    return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

QString resolvedFolder(const QString &typed)
{
    return QDir::isAbsolutePath(typed) ? typed : joinedPath(QDir::homePath(), typed);
}

} // namespace brindlemoor::RepositoryFolders
