#pragma once
// Which merge, rebase, cherry-pick, revert or mailbox application a worktree is in the middle of,
// read from git's marker files in its git directory without running git.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>

namespace brindlemoor {

enum class RepositoryOperationKind { merge, rebase, cherryPick, revert, applyMailbox };

[[nodiscard]] QString rawValue(RepositoryOperationKind kind);
[[nodiscard]] std::optional<RepositoryOperationKind> repositoryOperationKindFromRawValue(QStringView raw);
[[nodiscard]] const std::array<RepositoryOperationKind, 5> &allRepositoryOperationKinds();
[[nodiscard]] QString displayName(RepositoryOperationKind kind);
[[nodiscard]] bool supportsSkip(RepositoryOperationKind kind);

struct RepositoryOperationState {
    RepositoryOperationKind kind = RepositoryOperationKind::merge;
    std::optional<qint64> currentStep; // counted from 1
    std::optional<qint64> totalSteps;
    std::optional<QString> headName; // a full ref name, only ever one beginning with "refs/"
    std::optional<QString> ontoOID;
    std::optional<QString> origHeadOID;
    std::optional<QString> currentCommitOID;
    bool isInteractive = false;

    // Reads the marker files under `gitDir`; absent when no operation is in progress. Never fails:
    // what cannot be read counts as absent.
    [[nodiscard]] static std::optional<RepositoryOperationState> detect(const QString &gitDir);

    [[nodiscard]] bool canSkip() const { return supportsSkip(kind); }
    [[nodiscard]] std::optional<QString> headBranchName() const;
    // One line for the banner, such as "Interactive Rebase of feature (step 2 of 5)".
    [[nodiscard]] QString summary() const;

    bool operator==(const RepositoryOperationState &) const = default;
};

// How an operation that can stop half-way ended.
struct RepositoryOperationStopped {
    RepositoryOperationState state;
    bool operator==(const RepositoryOperationStopped &) const = default;
};
struct RepositoryOperationCompleted {
    bool operator==(const RepositoryOperationCompleted &) const = default;
};
using RepositoryOperationOutcome = std::variant<RepositoryOperationStopped, RepositoryOperationCompleted>;

} // namespace brindlemoor
