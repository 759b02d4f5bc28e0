#pragma once
// One entry of a tree listing: a file, folder or submodule of a commit's tree.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace brindlemoor {

struct GitTreeEntry {
    QString mode; // as git prints it, such as "100644" or "040000"
    QString type; // "blob", "tree" or "commit"
    QString oid;
    QString name;
    QString path; // from the root of the listed tree
    std::optional<qint64> size; // absent for folders and submodules

    [[nodiscard]] const QString &id() const { return path; }
    [[nodiscard]] bool isDirectory() const { return type == QLatin1String("tree"); }
    bool operator==(const GitTreeEntry &) const = default;
};

inline size_t qHash(const GitTreeEntry &entry, size_t seed = 0)
{
    seed = qHashMulti(seed, entry.mode, entry.type, entry.oid, entry.name, entry.path);
    // Absence hashes apart from 0, as it compares apart from 0.
    return entry.size ? qHashMulti(seed, true, *entry.size) : qHashMulti(seed, false);
}

} // namespace brindlemoor
