// The home's derived lists: the folder filter and the fuzzy search over names and paths, the spoken
// label of a repository, the shown path, and the rows that change when a summary or the selection does.

#include "Models/HomeLists.h"
#include "Models/HomeSidebarModel.h"
#include "Models/RepositoryListModel.h"
#include "ListValues.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

RepoBookmark bookmark(const QString &name, const QString &path, const std::optional<QString> &folder = std::nullopt)
{
    return {name.toUpper(), name, path, folder, {}};
}

QStringList names(const QList<RepoBookmark> &bookmarks) { return test::valuesOf(bookmarks, &RepoBookmark::name); }

TEST(HomeLists, FilteredBookmarks)
{
    // Most recently opened first, as the store gives them.
    const QList<RepoBookmark> bookmarks{
        bookmark(QStringLiteral("alpha"), QStringLiteral("/src/alpha"), QStringLiteral("W")),
        bookmark(QStringLiteral("beta"), QStringLiteral("/src/beta")),
        bookmark(QStringLiteral("gamma"), QStringLiteral("/work/alpha-tools/gamma"), QStringLiteral("W")),
        bookmark(QStringLiteral("alpine"), QStringLiteral("/src/alpine")),
    };
    struct Case {
        const char *label;
        std::optional<QString> folder;
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {"all in store order", std::nullopt, QString(), {"alpha", "beta", "gamma", "alpine"}},
        {"blank query counts as none", std::nullopt, QStringLiteral("  \n "), {"alpha", "beta", "gamma", "alpine"}},
        {"folder filter keeps store order", QStringLiteral("W"), QString(), {"alpha", "gamma"}},
        {"a filter naming no folder lets nothing pass", QStringLiteral("gone"), QString(), {}},
        {"exact name first, path-only match last", std::nullopt, QStringLiteral("alpha"), {"alpha", "gamma"}},
        {"search inside the folder only", QStringLiteral("W"), QStringLiteral("gam"), {"gamma"}},
        {"nothing matches", std::nullopt, QStringLiteral("zzzz"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(HomeLists::filteredBookmarks(bookmarks, c.folder, c.query)), c.expected) << c.label;
}

TEST(HomeLists, EqualScoresKeepStoreOrder)
{
    const QList<RepoBookmark> bookmarks{bookmark(QStringLiteral("app-two"), QStringLiteral("/b")),
                                        bookmark(QStringLiteral("app-one"), QStringLiteral("/a"))};
    EXPECT_EQ(names(HomeLists::filteredBookmarks(bookmarks, std::nullopt, QStringLiteral("app"))),
              (QStringList{"app-two", "app-one"}));
}

TEST(HomeLists, LabelsAndPaths)
{
    const RepoBookmark app = bookmark(QStringLiteral("app"), QStringLiteral("/r/app"));
    EXPECT_EQ(HomeLists::repoAccessibilityLabel(app, {}), QStringLiteral("app"));
    QMap<QString, RepoSummaryStatus> summaries;
    summaries.insert(app.path, {app.path, QStringLiteral("main"), 2, 0, 3, 10});
    EXPECT_EQ(HomeLists::repoAccessibilityLabel(app, summaries), QStringLiteral("app, branch main, 2 changed, 3 behind"));

    struct Case {
        QString path;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("/home/ann"), QStringLiteral("~")},
        {QStringLiteral("/home/ann/src/app"), QStringLiteral("~/src/app")},
        {QStringLiteral("/home/annabel/app"), QStringLiteral("/home/annabel/app")},
        {QStringLiteral("/srv/app"), QStringLiteral("/srv/app")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HomeLists::displayPath(c.path, QStringLiteral("/home/ann")), c.shown) << c.path.toStdString();
}

TEST(RepositoryListModel, SummariesAndSelectionChangeOnlyTheirRows)
{
    RepositoryListModel model(QStringLiteral("/home/ann"));
    const QList<RepoBookmark> bookmarks{bookmark(QStringLiteral("a"), QStringLiteral("/a")),
                                        bookmark(QStringLiteral("b"), QStringLiteral("/b")),
                                        bookmark(QStringLiteral("c"), QStringLiteral("/c"))};
    model.setBookmarks(bookmarks);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QMap<QString, RepoSummaryStatus> summaries;
    summaries.insert(QStringLiteral("/b"), {QStringLiteral("/b"), QStringLiteral("main"), 1, 2, 0, 5});
    model.setSummaries(summaries);
    model.setSelectedPath(QStringLiteral("/c"));
    model.setBookmarks(bookmarks); // the same list again
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changes.at(1).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(model.index(1).data(RepositoryListModel::AheadCountRole).toLongLong(), 2);
    EXPECT_FALSE(model.index(0).data(RepositoryListModel::HasSummaryRole).toBool());

    model.setBookmarks({bookmarks.at(2)}); // a search: another list
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(model.index(0).data(RepositoryListModel::SelectedRole).toBool());
}

TEST(HomeSidebarModel, FoldersRepositoriesAndOther)
{
    const QList<RepoGroupFolder> folders{{QStringLiteral("A"), QStringLiteral("Alpha"), 0},
                                         {QStringLiteral("B"), QStringLiteral("Beta"), 0}};
    const QList<RepoBookmark> bookmarks{bookmark(QStringLiteral("one"), QStringLiteral("/1"), QStringLiteral("A")),
                                        bookmark(QStringLiteral("two"), QStringLiteral("/2")),
                                        bookmark(QStringLiteral("three"), QStringLiteral("/3"))};
    const auto shape = [](const QList<HomeSidebarModel::Row> &rows) {
        QStringList parts;
        for (const HomeSidebarModel::Row &row : rows)
            parts.append((row.indented ? QStringLiteral("  ") : QString()) + row.accessibleText);
        return parts;
    };
    HomeSidebarModel::Content content{folders, bookmarks, {QStringLiteral("A"), QStringLiteral("B")}, {}, {}, {}};
    EXPECT_EQ(shape(HomeSidebarModel::rowsOf(content)),
              (QStringList{"Folder Alpha, 1 repository", "  one", "Folder Beta, 0 repositories", "Other", "two", "three"}));
    content.expandedFolders = {QStringLiteral("B")};
    content.folders.removeLast();
    EXPECT_EQ(shape(HomeSidebarModel::rowsOf(content)), (QStringList{"Folder Alpha, 1 repository", "Other", "two", "three"}));
    // Without folders there is no heading.
    content.folders.clear();
    EXPECT_EQ(shape(HomeSidebarModel::rowsOf(content)), (QStringList{"two", "three"}));
}

} // namespace
} // namespace brindlemoor
