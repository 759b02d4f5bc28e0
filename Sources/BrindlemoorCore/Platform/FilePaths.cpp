#include "Platform/FilePaths.h"

#include <QDir>
#include <QList>

namespace brindlemoor {

QString standardizedPath(QStringView path)
{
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

} // namespace brindlemoor
