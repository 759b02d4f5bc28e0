#pragma once
// One conflicted file as values: the index stages git recorded and the bytes of each version, and
// the three-way merge of ours and theirs as clean text and conflict hunks, with the user's per-hunk
// choices rendered back into file content. Pure byte work: no git, no files.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace brindlemoor {

struct ConflictStageEntry {
    int stage = 0; // 1 base, 2 ours, 3 theirs
    QString mode;  // six octal digits as git prints them
    QString oid;
    bool operator==(const ConflictStageEntry &) const = default;
};

struct ConflictFileVersions {
    static constexpr qsizetype binaryProbeBytes = 8000;

    QString path;
    QList<ConflictStageEntry> stages; // by stage, git's order kept for equal stages
    std::optional<QByteArray> base;
    std::optional<QByteArray> ours;
    std::optional<QByteArray> theirs;
    std::optional<QByteArray> worktree;

    // A zero byte within the first 8,000 bytes of base, ours or theirs.
    [[nodiscard]] bool isBinary() const;
    // Both sides present as text, and no stage is a submodule or a symbolic link.
    [[nodiscard]] bool isTextMergeable() const;
    bool operator==(const ConflictFileVersions &) const = default;
};

struct MergeConflictHunk {
    qint64 index = 0;
    QByteArray ours;
    QByteArray theirs;
    // Put after a non-empty side without a final LF when something follows it in a render.
    QByteArray joinLineEnding = QByteArrayLiteral("\n");
    bool operator==(const MergeConflictHunk &) const = default;
};

struct MergeConflictResolvedText {
    QByteArray bytes;
    bool operator==(const MergeConflictResolvedText &) const = default;
};

using MergeConflictSegment = std::variant<MergeConflictResolvedText, MergeConflictHunk>;

enum class ConflictHunkChoice { ours, theirs, bothOursFirst, bothTheirsFirst };

[[nodiscard]] QString rawValue(ConflictHunkChoice choice);
[[nodiscard]] std::optional<ConflictHunkChoice> conflictHunkChoiceFromRawValue(const QString &raw);
[[nodiscard]] QString title(ConflictHunkChoice choice);
[[nodiscard]] const std::array<ConflictHunkChoice, 4> &allConflictHunkChoices();

using ConflictHunkChoices = QHash<qint64, ConflictHunkChoice>;

struct MergeConflictDocument {
    // Never two resolved segments in a row, never an empty one.
    QList<MergeConflictSegment> segments;
    QByteArray preferredLineEnding = QByteArrayLiteral("\n");

    // Reads the output of a merge with markers of `markerSize` bytes. A block that is opened and
    // never closed stays in the text as it stands.
    [[nodiscard]] static MergeConflictDocument parse(QByteArrayView mergeOutput, qsizetype markerSize,
                                                     const std::optional<QByteArray> &ours,
                                                     const std::optional<QByteArray> &theirs,
                                                     const std::optional<QByteArray> &base);
    // Hunks without a choice are written back as standard 7-byte marker blocks.
    [[nodiscard]] QByteArray render(const ConflictHunkChoices &choices, const QString &oursLabel,
                                    const QString &theirsLabel) const;
    [[nodiscard]] QList<MergeConflictHunk> hunks() const;
    // A line that starts with exactly seven '<' or '>' and ends there or goes on with CR or space.
    [[nodiscard]] static bool containsConflictMarkers(QByteArrayView data);

    bool operator==(const MergeConflictDocument &) const = default;
};

} // namespace brindlemoor
