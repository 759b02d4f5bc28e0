#pragma once
// The records the repository service hands out about named things of a repository (branches, tags),
// the small result pairs of its counting and identity reads, and the byte limit of its diff reads.

#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace brindlemoor {

// The byte limit the application passes to every diff read and to the stash patch export.
inline constexpr qint64 diffHardCapBytes = 33'554'432;

struct BranchInfo {
    QString name; // as git prints it: "main" or "origin/main"
    QString fullRefName; // below refs/heads/ or refs/remotes/; also the identity
    bool isRemote = false;
    bool isCurrent = false;
    QString targetOID;
    std::optional<QString> upstreamName;
    qint64 aheadCount = 0;
    qint64 behindCount = 0;
    QDateTime lastCommitDate;
    // The four marks below are only ever set on local branches.
    bool isMerged = false;
    bool isStale = false;
    bool isPinned = false;
    bool isArchived = false;

    [[nodiscard]] const QString &id() const { return fullRefName; }
    bool operator==(const BranchInfo &) const = default;
};

struct TagInfo {
    QString name;
    QString targetOID; // the tag object for an annotated tag

    [[nodiscard]] const QString &id() const { return name; }
    bool operator==(const TagInfo &) const = default;
};

struct AheadBehind {
    qint64 ahead = 0;
    qint64 behind = 0;
    bool operator==(const AheadBehind &) const = default;
};

struct UserIdentity {
    QString name;
    QString email;
    bool operator==(const UserIdentity &) const = default;
};

[[nodiscard]] size_t qHash(const BranchInfo &branch, size_t seed = 0);
[[nodiscard]] size_t qHash(const TagInfo &tag, size_t seed = 0);

} // namespace brindlemoor
