/*
 * Hashes branch and tag records over every field their defaulted equality compares, so equal
 * records hash alike.
 */
#include "Repository/RepositoryTypes.h"

namespace brindlemoor {

size_t qHash(const BranchInfo &branch, size_t seed)
{
    // `has_value()` is hashed too, because `value_or` alone would make a missing upstream look
    // like an empty name.
    return qHashMulti(seed, branch.name, branch.fullRefName, branch.isRemote, branch.isCurrent, branch.targetOID,
                      branch.upstreamName.value_or(QString()), branch.upstreamName.has_value(), branch.aheadCount,
                      branch.behindCount, branch.lastCommitDate, branch.isMerged, branch.isStale, branch.isPinned,
                      branch.isArchived);
}

size_t qHash(const TagInfo &tag, size_t seed)
{
    return qHashMulti(seed, tag.name, tag.targetOID);
}

} // namespace brindlemoor
