// The compare sheet's ref candidates.

#include "State/Compare/CompareRefCandidate.h"

#include "Repository/RefNames.h"
#include "Text/RawValues.h"

namespace brindlemoor {

QString CompareRefCandidate::id() const
{
    // The prefix is the group title: "Branches:main" and "Tags:main" stay apart. Rewording a title
    // therefore changes the ids too.
    return rawValue(kind) + QLatin1Char(':') + name;
}

QString rawValue(CompareRefCandidate::Kind kind)
{
    using Kind = CompareRefCandidate::Kind;
    switch (kind) {
    case Kind::head:
        return QStringLiteral("HEAD");
    case Kind::localBranch:
        return QStringLiteral("Branches");
    case Kind::remoteBranch:
        return QStringLiteral("Remote Branches");
    case Kind::tag:
        return QStringLiteral("Tags");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new kind is not handled.
    return {};
}

const std::array<CompareRefCandidate::Kind, 4> &allCompareRefCandidateKinds()
{
    using Kind = CompareRefCandidate::Kind;
    // A new kind must be added here as well, or its raw value is not found by the lookup below.
    static constexpr std::array<Kind, 4> kinds{Kind::head, Kind::localBranch, Kind::remoteBranch, Kind::tag};
    return kinds;
}

std::optional<CompareRefCandidate::Kind> compareRefCandidateKindFromRawValue(QStringView raw)
{
    return caseWithRawValue(allCompareRefCandidateKinds(), raw);
}

size_t qHash(const CompareRefCandidate &candidate, size_t seed)
{
    // Hashes the two fields operator== compares, so equal candidates get equal hashes.
    return qHashMulti(seed, candidate.name, rawValue(candidate.kind));
}

QList<CompareRefCandidate> compareRefCandidates(const QList<BranchInfo> &branches, const QList<TagInfo> &tags)
{
    using Kind = CompareRefCandidate::Kind;
    // HEAD is offered even when both lists are empty.
    QList<CompareRefCandidate> candidates{{QStringLiteral("HEAD"), Kind::head}};
    // Each by its name, or by its full ref where the name reads as another ref.
    const auto text = [&](const QString &fullRef) { return unambiguousRefText(fullRef, branches, tags); };
    // The branch list is walked twice so that local branches all come before remote ones, however
    // the source mixes them.
    for (const BranchInfo &branch : branches)
        if (!branch.isRemote)
            candidates.append({text(branch.fullRefName), Kind::localBranch});
    // "origin/main" is kept, "origin/HEAD" is skipped.
    for (const BranchInfo &branch : branches)
        if (branch.isRemote && !branch.name.endsWith(QLatin1String("/HEAD")))
            candidates.append({text(branch.fullRefName), Kind::remoteBranch});
    for (const TagInfo &tag : tags)
        candidates.append({text(tagFullRefName(tag)), Kind::tag});
    return candidates;
}

} // namespace brindlemoor
