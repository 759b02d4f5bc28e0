#pragma once
// Two refs side by side: the commits only one of them has and the changed files with their line
// counts, either as a direct tree diff ("A..B") or as the head's changes since the merge base
// ("A...B"); and the reader of the comparison's log.

#include "Git/CommitDetail.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brindlemoor {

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

} // namespace brindlemoor
