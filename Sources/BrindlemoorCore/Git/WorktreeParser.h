#pragma once
// Reads `git worktree list --porcelain` into one record per worktree. The NUL-separated form (-z)
// is the one to use: a worktree path may hold a line feed.

#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct WorktreeInfo {
    QString path; // standardised (Git/FilePaths.h); also the identity
    std::optional<QString> headOID;
    std::optional<QString> branchRef; // full ref name
    bool isBare = false;
    bool isDetached = false;
    bool isLocked = false;

    [[nodiscard]] const QString &id() const { return path; }
    // The branch without "refs/heads/"; "DETACHED" or "(bare)" without a branch.
    [[nodiscard]] QString shortBranchName() const;
    bool operator==(const WorktreeInfo &) const = default;
};

[[nodiscard]] size_t qHash(const WorktreeInfo &worktree, size_t seed = 0);

namespace WorktreeParser {
// Output of `worktree list --porcelain -z`: fields end in NUL, a record ends at an empty field.
[[nodiscard]] QList<WorktreeInfo> parse(QByteArrayView porcelainZ);
// Output of `worktree list --porcelain`: lines end in a line feed, a record ends at an empty line.
[[nodiscard]] QList<WorktreeInfo> parse(const QString &porcelain);
} // namespace WorktreeParser

} // namespace brindlemoor
