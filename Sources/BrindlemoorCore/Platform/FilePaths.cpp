/*
 * Brings different spellings of a path to one form: standardizedPath edits text alone, while
 * resolvingExistingSymlinks asks the file system about ever shorter heads and standardizes the
 * first that resolves.
 */
#include "Platform/FilePaths.h"

#include "Platform/PathBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <climits>
#include <cstdlib>

namespace brindlemoor {

QString standardizedPath(QStringView path)
{
    // The component views may point into this string, so it has to live until the result is built.
    QString absolute;
    if (!path.startsWith(QLatin1Char('/'))) {
        absolute = QDir::currentPath() + QLatin1Char('/') + path.toString();
        path = absolute;
    }

    QList<QStringView> components;
    components.reserve(path.count(QLatin1Char('/')) + 1);
    for (QStringView component : path.tokenize(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String("."))
            continue;
        // "/a/./b//../c" collects a and b, drops b here, then adds c, giving "/a/c".
        if (component == QLatin1String("..")) {
            // Above the root there is nothing to go to: "/.." is "/".
            if (!components.isEmpty())
                components.removeLast();
            continue;
        }
        components.append(component);
    }

    if (components.isEmpty())
        return QStringLiteral("/");
    QString result;
    result.reserve(path.size());
    for (QStringView component : components) {
        result += QLatin1Char('/');
        result += component;
    }
    return result;
}

QString resolvingExistingSymlinks(const QString &path)
{
    QString head = path;
    QString tail;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(encodePathBytes(head).constData(), resolved))
            return standardizedPath(decodePathBytes(QByteArrayView(resolved)) + tail);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        // With "/link" pointing to "/data", "/link/new" fails, the tail becomes "/new", and the
        // answer is "/data/new". The root alone is not tried, so "/new" comes back as written.
        if (slash <= 0)
            return path;
        tail.prepend(head.mid(slash));
        head.truncate(slash);
    }
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace brindlemoor
