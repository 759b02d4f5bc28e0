#pragma once
// What git prints for the repository service's listings turned into its records: branches, tags,
// stashes and their counts. No git runs here.

#include "Diff/DiffDocument.h"
#include "Git/GitOutputParsers.h"
#include "Repository/RepositoryTypes.h"
#include "Repository/StashInfo.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace brindlemoor::RepositoryParsers {

// "%(upstream:track,nobracket)": "ahead 2, behind 5", "behind 1", "gone", "".
[[nodiscard]] AheadBehind parseTrackCounts(QStringView text);

// `stash list --format=%gd%x09%H%x09%at%x09%gs`.
[[nodiscard]] QList<StashInfo> parseStashList(QStringView text);

struct BranchMarks {
    QSet<QString> pinned;
    QSet<QString> archived;
    QSet<QString> merged; // local branches reachable from HEAD, without main, master and develop
};

// The for-each-ref lines of the branch listing, with `now` as the base of the 30-day stale limit.
[[nodiscard]] QList<BranchInfo> parseBranchList(QStringView text, const BranchMarks &marks, const QDateTime &now);

// Branches that are never reported as merged or stale.
[[nodiscard]] bool isLongLivedBranchName(QStringView name);

// `for-each-ref --format=%(refname:short)%09%(objectname) refs/tags`.
[[nodiscard]] QList<TagInfo> parseTagList(QStringView text);

// Change letters of a stash's files, read from the file headers of its parsed patch.
[[nodiscard]] NameStatusMap statusMapFromDiff(const DiffDocument &document);

// `rev-list --left-right --count`: exactly two numbers, else nothing.
[[nodiscard]] std::optional<AheadBehind> parseLeftRightCount(QStringView text);

} // namespace brindlemoor::RepositoryParsers
