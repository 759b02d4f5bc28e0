#pragma once
// Reads `git status --porcelain=v2 --branch -z` into one snapshot of HEAD, branch, upstream and the
// changed paths. Works on the bytes, so file names that are not UTF-8 survive and parsing stays fast.

#include "Git/RepositoryOperationState.h"

#include <QByteArrayView>
#include <QChar>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brindlemoor {

enum class FileStatusCode : char {
    unmodified = '.',
    modified = 'M',
    typeChanged = 'T',
    added = 'A',
    deleted = 'D',
    renamed = 'R',
    copied = 'C',
    unmerged = 'U',
    untracked = '?',
    ignored = '!',
};

[[nodiscard]] QChar rawValue(FileStatusCode code);
[[nodiscard]] std::optional<FileStatusCode> fileStatusCodeFromRawValue(QChar raw);
// Any character outside the ten known ones reads as `modified`.
[[nodiscard]] FileStatusCode fileStatusCodeFromRawChar(QChar raw);
[[nodiscard]] const std::array<FileStatusCode, 10> &allFileStatusCodes();

struct WorkingTreeEntry {
    QString path; // relative to the worktree root; stray bytes kept as in Git/PathBytes.h
    std::optional<QString> originalPath; // source of a rename or copy
    FileStatusCode indexStatus = FileStatusCode::unmodified;
    FileStatusCode worktreeStatus = FileStatusCode::unmodified;
    bool isConflicted = false;
    bool isUntracked = false;

    [[nodiscard]] const QString &id() const { return path; }
    // A conflicted entry counts as unstaged, never as staged.
    [[nodiscard]] bool hasStagedChanges() const;
    [[nodiscard]] bool hasUnstagedChanges() const;
    bool operator==(const WorkingTreeEntry &) const = default;
};

[[nodiscard]] size_t qHash(const WorkingTreeEntry &entry, size_t seed = 0);
// The entries' paths, in their order.
[[nodiscard]] QStringList entryPaths(const QList<WorkingTreeEntry> &entries);

struct RepositoryStatusSnapshot {
    std::optional<QString> headOID; // absent while HEAD is unborn
    std::optional<QString> branchName; // absent when HEAD is detached
    std::optional<QString> upstreamName;
    qint64 aheadCount = 0;
    qint64 behindCount = 0;
    QList<WorkingTreeEntry> entries; // in the order git printed them
    std::optional<RepositoryOperationState> operation; // filled by the caller, not by parsing

    [[nodiscard]] bool isUnbornHEAD() const { return !headOID.has_value(); }
    [[nodiscard]] qint64 dirtyCount() const { return entries.size(); }
    [[nodiscard]] bool hasConflicts() const;
    [[nodiscard]] QList<WorkingTreeEntry> conflictedEntries() const;
    [[nodiscard]] QList<WorkingTreeEntry> stagedEntries() const;
    [[nodiscard]] QList<WorkingTreeEntry> unstagedEntries() const;
    bool operator==(const RepositoryStatusSnapshot &) const = default;
};

namespace GitStatusParser {
// Never fails: malformed records are skipped, unknown letters read as `modified`, bad counts as 0.
[[nodiscard]] RepositoryStatusSnapshot parse(QByteArrayView porcelainV2Z);
// The same, with `operation` detected from the marker files in `gitDir`.
[[nodiscard]] RepositoryStatusSnapshot parse(QByteArrayView porcelainV2Z, const QString &gitDir);
} // namespace GitStatusParser

} // namespace brindlemoor
