/*
 * Selects and orders repository bookmarks and words the texts shown or read out for them. The
 * functions share no state: each works from its arguments and returns a new list or string.
 * filteredBookmarks narrows by folder first and ranks only what is left, so a query never brings
 * in a bookmark from another folder.
 */
#include "Models/HomeLists.h"

#include "Text/FuzzyMatcher.h"
#include "Text/CountedNoun.h"

#include <algorithm>

namespace brindlemoor::HomeLists {

QList<RepoBookmark> filteredBookmarks(const QList<RepoBookmark> &bookmarks,
                                      const std::optional<QString> &folderFilterId, const QString &query)
{
    QList<RepoBookmark> base;
    for (const RepoBookmark &bookmark : bookmarks) {
        // Without a filter every bookmark passes; with one, a bookmark in no folder is left out.
        if (!folderFilterId || bookmark.folderId == folderFilterId)
            base.append(bookmark);
    }
    const QString trimmed = query.trimmed();
    // A blank query keeps the bookmarks in their given order.
    if (trimmed.isEmpty())
        return base;
    // Prepared once per keystroke, so a long list scores in one pass over packed text.
    const FuzzyMatcher::PreparedQuery prepared(trimmed);
    FuzzyMatcher::PreparedEntries entries;
    entries.reserve(base.size());
    for (const RepoBookmark &bookmark : std::as_const(base))
        entries.append(bookmark.name, bookmark.path);
    struct Scored {
        qint64 score;
        qsizetype index;
    };
    std::vector<Scored> scored;
    // Entries were appended in the order of base, so index i means the same bookmark in both. One
    // without a score is dropped.
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (const std::optional<qint64> score = entries.score(prepared, i))
            scored.push_back({*score, i});
    }
    // Stable, so equal scores keep the bookmarks' order: scores 5, 9, 5 give the indexes 1, 0, 2.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    QList<RepoBookmark> result;
    result.reserve(qsizetype(scored.size()));
    for (const Scored &entry : scored)
        result.append(base.at(entry.index));
    return result;
}

QList<RepoBookmark> ungroupedBookmarks(const QList<RepoBookmark> &bookmarks)
{
    QList<RepoBookmark> result;
    for (const RepoBookmark &bookmark : bookmarks) {
        if (!bookmark.folderId)
            result.append(bookmark);
    }
    return result;
}

QList<RepoBookmark> bookmarksOfFolder(const QList<RepoBookmark> &bookmarks, const QString &folderId)
{
    QList<RepoBookmark> result;
    for (const RepoBookmark &bookmark : bookmarks) {
        if (bookmark.folderId == folderId)
            result.append(bookmark);
    }
    return result;
}

QString repoAccessibilityLabel(const RepoBookmark &bookmark, const QMap<QString, RepoSummaryStatus> &summaries)
{
    QStringList parts{bookmark.name};
    const auto found = summaries.constFind(bookmark.path);
    // Without a summary only the name is read. Zero counts are left out, as in "core, branch main,
    // 2 changed".
    if (found != summaries.constEnd()) {
        parts.append(QStringLiteral("branch ") + found->branchName);
        if (found->dirtyCount > 0)
            parts.append(QString::number(found->dirtyCount) + QStringLiteral(" changed"));
        if (found->aheadCount > 0)
            parts.append(QString::number(found->aheadCount) + QStringLiteral(" ahead"));
        if (found->behindCount > 0)
            parts.append(QString::number(found->behindCount) + QStringLiteral(" behind"));
    }
    return parts.join(QStringLiteral(", "));
}

QString displayPath(const QString &path, const QString &homeFolder)
{
    // An empty home folder is a prefix of every path and would turn /srv/a into ~/srv/a.
    if (homeFolder.isEmpty() || homeFolder == QLatin1String("/"))
        return path;
    // Handled first, so a path that starts with the home folder below is longer than it and at()
    // has a character to read.
    if (path == homeFolder)
        return QStringLiteral("~");
    // Only at a folder boundary: /home/annabel is not inside /home/ann.
    if (path.startsWith(homeFolder) && path.at(homeFolder.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(homeFolder.size());
    return path;
}

QString repositoryCount(qsizetype count)
{
    return countedNoun(count, "repository", "repositories");
}

} // namespace brindlemoor::HomeLists
