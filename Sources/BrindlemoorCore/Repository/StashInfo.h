#pragma once
// One entry of the stash list, as the repository service reads it and the stash views show it, and
// what a stash holds: its files and its patch.

#include "Diff/DiffDocument.h"
#include "Git/CommitDetail.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace brindlemoor {

struct StashInfo {
    qint64 index = 0; // position in the listing, 0 for the newest
    QString oid;
    QString refName; // the reflog selector git prints, such as stash@{0}
    QString message;
    QDateTime date;

    [[nodiscard]] const QString &id() const { return oid; }
    // The first seven characters of the object id.
    [[nodiscard]] QString shortOID() const;
    // The branch of a "WIP on <branch>: " or "On <branch>: " lead; absent without one.
    [[nodiscard]] std::optional<QString> parsedBranchName() const;
    // The message without that lead, or the whole message when nothing follows the lead.
    [[nodiscard]] QString displayMessage() const;
    bool operator==(const StashInfo &) const = default;
};

inline size_t qHash(const StashInfo &stash, size_t seed = 0)
{
    return qHashMulti(seed, stash.index, stash.oid, stash.refName, stash.message, stash.date);
}

struct StashDetail {
    StashInfo stash;
    QList<CommitFileStat> files;
    DiffDocument diff;

    [[nodiscard]] qint64 totalAdditions() const { return brindlemoor::totalAdditions(files); }
    [[nodiscard]] qint64 totalDeletions() const { return brindlemoor::totalDeletions(files); }
};

} // namespace brindlemoor
