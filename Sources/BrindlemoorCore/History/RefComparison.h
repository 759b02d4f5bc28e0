#pragma once
// Two refs side by side: the commits only one of them has, the changed files with their line
// counts, either as a direct tree diff ("A..B") or as the head's changes since the merge base
// ("A...B"), and the diff of one file of such a comparison.

#include "Concurrency/CancellationToken.h"
#include "Diff/DiffDocument.h"
#include "Git/WorkspaceTypes.h"
#include "History/DiffOptions.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brindlemoor {

class GitRunner;
struct RepositoryContext;

enum class RefCompareMode { threeDot, twoDot };

[[nodiscard]] QString rawValue(RefCompareMode mode);
[[nodiscard]] std::optional<RefCompareMode> refCompareModeFromRawValue(QStringView raw);
[[nodiscard]] QString separator(RefCompareMode mode);
[[nodiscard]] QString title(RefCompareMode mode);
[[nodiscard]] const std::array<RefCompareMode, 2> &allRefCompareModes();

struct CompareCommit {
    QString oid;
    QString shortOID;
    QString subject;
    QString authorName;
    QDateTime authorDate;

    [[nodiscard]] const QString &id() const { return oid; }
    bool operator==(const CompareCommit &) const = default;
};

struct RefComparison {
    QString base; // as the caller gave it, untrimmed
    QString head;
    QString baseOID;
    QString headOID;
    std::optional<QString> mergeBaseOID;
    RefCompareMode mode = RefCompareMode::threeDot;
    QList<CompareCommit> commitsOnlyInBase; // newest first
    QList<CompareCommit> commitsOnlyInHead; // newest first
    QList<CommitFileStat> files;
    bool commitsTruncated = false;

    [[nodiscard]] qint64 totalAdditions() const;
    [[nodiscard]] qint64 totalDeletions() const;
    [[nodiscard]] QString rangeDescription() const { return base + separator(mode) + head; }

    bool operator==(const RefComparison &) const = default;
};

namespace CompareLogParser {
inline constexpr char prettyFormat[] = "%m%x1f%H%x1f%h%x1f%an%x1f%at%x1f%s%x1e";

struct Sides {
    QList<CompareCommit> left; // only in the base
    QList<CompareCommit> right; // only in the head
    bool operator==(const Sides &) const = default;
};
// Never fails: records with fewer than six fields are skipped.
[[nodiscard]] Sides parse(const QString &output);
} // namespace CompareLogParser

namespace HistoryQueries {

// The full commit id `ref` names. Throws GitError::invalidBranchName for a ref that is empty,
// begins with "-" or holds "..", GitError::operationFailed when it names no commit.
[[nodiscard]] QString resolveCompareRef(const GitRunner &runner, const RepositoryContext &context, const QString &ref,
                                        const CancellationToken &token = {});
[[nodiscard]] RefComparison compareRefs(const GitRunner &runner, const RepositoryContext &context, const QString &base,
                                        const QString &head, RefCompareMode mode, qint64 maxCommits,
                                        const CancellationToken &token = {});
[[nodiscard]] DiffDocument compareFileDiff(const GitRunner &runner, const RepositoryContext &context,
                                           const RefComparison &comparison, const QString &path,
                                           const std::optional<QString> &oldPath, const DiffOptions &options,
                                           qint64 maxBytes, const CancellationToken &token = {});

} // namespace HistoryQueries

} // namespace brindlemoor
