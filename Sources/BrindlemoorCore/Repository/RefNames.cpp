/*
 * Strips ref prefixes for display and looks shown names up again in the given branch and tag
 * lists.
 */
#include "Repository/RefNames.h"

namespace brindlemoor {

QString displayRefName(const QString &ref)
{
    for (const QString &prefix : {headsRefPrefix, tagsRefPrefix, remotesRefPrefix}) {
        // A bare prefix such as "refs/heads/" is kept, as stripping it would leave an empty name.
        if (ref.startsWith(prefix) && ref.size() > prefix.size())
            return ref.mid(prefix.size());
    }
    return ref;
}

QString tagFullRefName(const TagInfo &tag)
{
    return tagsRefPrefix + tag.name;
}

QString resolveRefText(const QString &text, const QList<BranchInfo> &branches, const QList<TagInfo> &tags)
{
    for (const bool remote : {false, true}) {
        for (const BranchInfo &branch : branches) {
            if (branch.isRemote == remote && branch.name == text)
                return branch.fullRefName;
        }
    }
    for (const TagInfo &tag : tags) {
        if (tag.name == text)
            return tagFullRefName(tag);
    }
    return text;
}

QString unambiguousRefText(const QString &fullRef, const QList<BranchInfo> &branches, const QList<TagInfo> &tags)
{
    const QString shown = displayRefName(fullRef);
    // With a branch and a tag both named "v1", "v1" resolves to the branch, so the tag is shown as
    // "refs/tags/v1".
    return resolveRefText(shown, branches, tags) == fullRef ? shown : fullRef;
}

} // namespace brindlemoor
