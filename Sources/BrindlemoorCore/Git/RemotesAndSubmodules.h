#pragma once
// The remotes of a repository with their fetch and push URLs, and its submodules with their state.

#include <QChar>
#include <QHashFunctions>
#include <QString>

namespace brindlemoor {

struct RemoteInfo {
    QString name;
    QString fetchURL;
    QString pushURL;

    [[nodiscard]] const QString &id() const { return name; }
    bool operator==(const RemoteInfo &) const = default;
};

struct SubmoduleInfo {
    QString oid;
    QString path;
    QChar statusPrefix = QLatin1Char(' '); // "-" when not initialised, a space when git prints none

    [[nodiscard]] const QString &id() const { return path; }
    bool operator==(const SubmoduleInfo &) const = default;
};

inline size_t qHash(const RemoteInfo &remote, size_t seed = 0)
{
    return qHashMulti(seed, remote.name, remote.fetchURL, remote.pushURL);
}

inline size_t qHash(const SubmoduleInfo &submodule, size_t seed = 0)
{
    return qHashMulti(seed, submodule.oid, submodule.path, submodule.statusPrefix);
}

} // namespace brindlemoor
