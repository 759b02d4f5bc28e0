#pragma once
// One ref the compare sheet offers in its ref menus, and the list of them made from the refs the
// last refresh read: HEAD, then the local branches, the remote branches and the tags.

#include "Repository/RepositoryTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brindlemoor {

struct CompareRefCandidate {
    // The raw values are the group titles of the ref menus.
    enum class Kind { head, localBranch, remoteBranch, tag };

    QString name; // as git accepts it: HEAD, main, origin/main, v1.0
    Kind kind = Kind::head;

    // A branch and a tag of the same name are two candidates.
    [[nodiscard]] QString id() const;
    bool operator==(const CompareRefCandidate &) const = default;
};

[[nodiscard]] QString rawValue(CompareRefCandidate::Kind kind);
[[nodiscard]] std::optional<CompareRefCandidate::Kind> compareRefCandidateKindFromRawValue(QStringView raw);
[[nodiscard]] const std::array<CompareRefCandidate::Kind, 4> &allCompareRefCandidateKinds();
[[nodiscard]] size_t qHash(const CompareRefCandidate &candidate, size_t seed = 0);

// In the source lists' order within each group; nothing sorted, nothing folded: a remote's HEAD
// alias is left out, as it only repeats one of its branches.
[[nodiscard]] QList<CompareRefCandidate> compareRefCandidates(const QList<BranchInfo> &branches,
                                                              const QList<TagInfo> &tags);

} // namespace brindlemoor
