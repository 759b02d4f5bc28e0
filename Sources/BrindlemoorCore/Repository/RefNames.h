#pragma once
// A ref's full name and the text shown for it: the prefix is stripped for display, and a shown or
// typed name is read back as the one ref it stands for, so git is never handed a name it could read
// as another ref.

#include "Repository/RepositoryTypes.h"

#include <QList>
#include <QString>

namespace brindlemoor {

inline const QString headsRefPrefix = QStringLiteral("refs/heads/");
inline const QString tagsRefPrefix = QStringLiteral("refs/tags/");
inline const QString remotesRefPrefix = QStringLiteral("refs/remotes/");

// "refs/heads/x", "refs/tags/x" and "refs/remotes/r/x" give "x", "x" and "r/x"; anything else is kept.
[[nodiscard]] QString displayRefName(const QString &ref);

[[nodiscard]] QString tagFullRefName(const TagInfo &tag);

// The full ref whose display name is `text`: a local branch first, then a remote branch, then a tag.
// Text that names none of them (a commit id, "HEAD", a full ref) is kept as it is.
[[nodiscard]] QString resolveRefText(const QString &text, const QList<BranchInfo> &branches,
                                     const QList<TagInfo> &tags);

// The text to show for a full ref: its display name where that reads back as the same ref, else the
// full ref itself (a tag that shares its name with a branch).
[[nodiscard]] QString unambiguousRefText(const QString &fullRef, const QList<BranchInfo> &branches,
                                         const QList<TagInfo> &tags);

} // namespace brindlemoor
