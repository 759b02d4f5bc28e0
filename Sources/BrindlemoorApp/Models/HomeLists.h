#pragma once
// What the repositories home derives from the state's folders, bookmarks and summaries each time it
// draws: the bookmarks the list shows under the folder filter and the search, a repository's spoken
// label, and the path a row shows.

#include "Repository/RepoSummaryStatus.h"
#include "Store/BrindlemoorStore.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace brindlemoor::HomeLists {

// The bookmarks of the folder (all without a folder filter) in store order; with a query that is not
// blank, only those whose name or path matches, best first, equal scores in store order.
[[nodiscard]] QList<RepoBookmark> filteredBookmarks(const QList<RepoBookmark> &bookmarks,
                                                    const std::optional<QString> &folderFilterId, const QString &query);
[[nodiscard]] QList<RepoBookmark> ungroupedBookmarks(const QList<RepoBookmark> &bookmarks);
[[nodiscard]] QList<RepoBookmark> bookmarksOfFolder(const QList<RepoBookmark> &bookmarks, const QString &folderId);

// "app, branch main, 2 changed, 3 behind": the name, then what the summary holds when there is one.
[[nodiscard]] QString repoAccessibilityLabel(const RepoBookmark &bookmark,
                                             const QMap<QString, RepoSummaryStatus> &summaries);

// The path with the home folder shown as "~".
[[nodiscard]] QString displayPath(const QString &path, const QString &homeFolder);

// "1 repository", "2 repositories".
[[nodiscard]] QString repositoryCount(qsizetype count);

} // namespace brindlemoor::HomeLists
