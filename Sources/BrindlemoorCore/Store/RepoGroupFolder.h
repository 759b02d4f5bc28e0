#pragma once
// A folder of the repositories home list, as the local store keeps it.

#include <QString>

namespace brindlemoor {

struct RepoGroupFolder {
    QString id; // a UUID made by the local store
    QString name;
    qint64 sortOrder = 0;

    bool operator==(const RepoGroupFolder &) const = default;
};

} // namespace brindlemoor
