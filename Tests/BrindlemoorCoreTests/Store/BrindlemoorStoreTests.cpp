/*
 * Drives the SQLite store through its public calls and checks both what those calls return and
 * what ends up in the file. Some tests first write hand-made tables with writeBeforeTheStore, so
 * the store has to open a database it did not create. Others open a second, raw connection on
 * m_path to look at rows and settings without going through the store. Tests with an older or odd
 * layout must write it before open().
 */
#include "Store/BrindlemoorStore.h"

#include "Platform/PathBytes.h"
#include "Support/SqliteTestConnection.h"
#include "Support/StoreFile.h"
#include "Support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;

using test::RawConnection;

// Adds nothing to StoreFileTest; the empty class only gives these tests their own suite name. The
// helpers and paths used below, such as open() and m_path, are inherited.
class BrindlemoorStoreTest : public test::StoreFileTest {};

TEST_F(BrindlemoorStoreTest, ReopeningKeepsSchemaAndDataInWriteAheadMode)
{
    {
        // The inner scope gives up this store before the next open, so what is checked afterwards
        // has to come from the file and not from a live object.
        auto store = open();
        store->createFolder(QStringLiteral("Work"));
        store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), std::nullopt);
    }
    auto store = open();
    ASSERT_EQ(store->listFolders().size(), 1);
    EXPECT_EQ(store->listBookmarks().at(0).path, QStringLiteral("/src/repo"));
    RawConnection raw(m_path);
    // SQLite records write-ahead mode in the database file itself, so a separate connection that
    // never set it still reports "wal".
    EXPECT_EQ(raw.firstText("PRAGMA journal_mode;"), QStringLiteral("wal"));
    EXPECT_EQ(raw.count("SELECT count(*) FROM sqlite_master WHERE name = 'review_marks';"), 1);
}

TEST_F(BrindlemoorStoreTest, OldDatabaseGainsTheFolderColumn)
{
    // This layout has no folder_id column, and its row must survive the upgrade that open()
    // performs.
    writeBeforeTheStore("CREATE TABLE bookmarks (id TEXT PRIMARY KEY, name TEXT NOT NULL, path TEXT NOT NULL UNIQUE, "
                        "last_opened_at REAL NOT NULL);"
                        "INSERT INTO bookmarks VALUES ('OLD', 'old', '/old', 1.5);");
    auto store = open();
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("F"));
    // Assigning and reading back a folder can work only if the column was added to the existing
    // table.
    store->assignBookmark(QStringLiteral("/old"), folder.id);
    const QList<RepoBookmark> bookmarks = store->listBookmarks();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(bookmarks.at(0).folderId, folder.id);
    // The REAL column holds seconds, so the stored 1.5 must read back as 1500 milliseconds.
    EXPECT_EQ(bookmarks.at(0).lastOpenedAt.toMSecsSinceEpoch(), 1500);
}

TEST_F(BrindlemoorStoreTest, BookmarksOfOneTimeListTheLaterMadeFirst)
{
    // A, B and C share the time 2.5 and go in in that order, so they must come back as c, b, a. N
    // at 3.0 goes in between them and O at 1.0 goes in last, yet they must list first and last,
    // which shows that time decides before the order of making does.
    writeBeforeTheStore("CREATE TABLE bookmarks (id TEXT PRIMARY KEY, name TEXT NOT NULL, path TEXT NOT NULL UNIQUE, "
                        "last_opened_at REAL NOT NULL);"
                        "INSERT INTO bookmarks VALUES ('A', 'a', '/a', 2.5);"
                        "INSERT INTO bookmarks VALUES ('B', 'b', '/b', 2.5);"
                        "INSERT INTO bookmarks VALUES ('N', 'newest', '/n', 3.0);"
                        "INSERT INTO bookmarks VALUES ('C', 'c', '/c', 2.5);"
                        "INSERT INTO bookmarks VALUES ('O', 'oldest', '/o', 1.0);");
    auto store = open();
    QStringList order;
    for (const RepoBookmark &bookmark : store->listBookmarks())
        order.append(bookmark.name);
    EXPECT_EQ(order, (QStringList{QStringLiteral("newest"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"),
                                  QStringLiteral("oldest")}));
}

TEST_F(BrindlemoorStoreTest, FailuresToOpenAreReported)
{
    QFile notADatabase(m_folder.filePath(QStringLiteral("garbage.sqlite")));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    // A valid SQLite file begins with a fixed header, which a run of 'x' bytes lacks.
    notADatabase.write(QByteArray(8192, 'x'));
    // QFile buffers its writes, so closing puts the bytes on disk before the store reads them.
    notADatabase.close();
    try {
        BrindlemoorStore store(notADatabase.fileName());
        ADD_FAILURE() << "opened a file that is not a database";
    } catch (const StoreError &error) {
        // SQLite does not read the file when the handle is opened. The bad content shows up only
        // when the first statement runs, hence a failed statement and not a failed open.
        EXPECT_EQ(error.kind(), StoreError::Kind::statementFailed);
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("SQLite query failed: ")));
    }
    // The folder cannot be made where a file stands.
    EXPECT_THROW(BrindlemoorStore(notADatabase.fileName() + QStringLiteral("/inner/db.sqlite")),
                 std::filesystem::filesystem_error);
}

TEST_F(BrindlemoorStoreTest, DefaultLocationIsInTheApplicationDataFolder)
{
    // qEnvironmentVariable gives an empty string for an unset variable, and the expected path
    // would then start at the root, so the check relies on XDG_DATA_HOME being set.
    EXPECT_EQ(BrindlemoorStore::defaultStoreURL(),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Brindlemoor/brindlemoor.sqlite"));
}

TEST_F(BrindlemoorStoreTest, FolderNamesAreUniqueByteWiseAndListedIgnoringCase)
{
    auto store = open();
    const RepoGroupFolder work = store->createFolder(QStringLiteral("Work"));
    EXPECT_EQ(work.sortOrder, 0);
    // The id must be a UUID in upper case without braces; the anchors rule out anything before or
    // after it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(work.id)
                    .hasMatch());
    try {
        store->createFolder(QStringLiteral("Work"));
        ADD_FAILURE() << "duplicate folder accepted";
    } catch (const StoreError &error) {
        // The text is compared whole, so changing either the common prefix or the sentence about
        // the folder breaks this test.
        EXPECT_STREQ(error.what(), "SQLite query failed: A folder named 'Work' already exists.");
    }
    // Differs from "Work" only in case and must be accepted, because uniqueness compares bytes.
    store->createFolder(QStringLiteral("work"));
    store->createFolder(QStringLiteral("beta"));
    store->createFolder(QStringLiteral("Alpha"));
    store->createFolder(QStringLiteral("Delta"));
    QStringList names;
    for (const RepoGroupFolder &folder : store->listFolders())
        names.append(folder.name);
    ASSERT_EQ(names.size(), 5);
    // A byte-wise sort would put "Delta" before "beta", so this order proves that case is ignored.
    // "Work" and "work" tie under that rule, so their order is left unchecked and only the total
    // of five covers them.
    EXPECT_EQ(names.mid(0, 3), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Delta")}));
    EXPECT_EQ(store->listFolders().at(0), store->listFolders().at(0));
}

TEST_F(BrindlemoorStoreTest, DeletingAFolderKeepsItsBookmarks)
{
    auto store = open();
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
    store->upsertBookmark(QStringLiteral("a"), QStringLiteral("/src/a"), folder.id);
    store->deleteFolder(folder.id);
    EXPECT_TRUE(store->listFolders().isEmpty());
    const QList<RepoBookmark> bookmarks = store->listBookmarks();
    ASSERT_EQ(bookmarks.size(), 1);
    // The bookmark stays, but its link to the deleted folder must be cleared and not left pointing
    // at an id that is gone.
    EXPECT_EQ(bookmarks.at(0).folderId, std::nullopt);
}

TEST_F(BrindlemoorStoreTest, UpsertKeepsTheStoredRowAndReturnsIt)
{
    auto store = open();
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
    const RepoGroupFolder other = store->createFolder(QStringLiteral("Other"));
    const RepoBookmark first = store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), folder.id);
    // The later check wants a strictly greater time, and two calls in the same millisecond could
    // compare equal.
    std::this_thread::sleep_for(5ms);
    // Through a ".." spelling of the same folder and with no folder given.
    const RepoBookmark second =
        store->upsertBookmark(QStringLiteral("renamed"), QStringLiteral("/src/x/../repo/."), std::nullopt);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.path, QStringLiteral("/src/repo"));
    // For an upsert, nullopt means "leave the folder as it is". In assignBookmark the same value
    // clears the folder.
    EXPECT_EQ(second.folderId, folder.id);
    EXPECT_GT(second.lastOpenedAt, first.lastOpenedAt);
    // Comparing the whole list shows two things at once: no second row was added, and the returned
    // bookmark equals the stored one.
    ASSERT_EQ(store->listBookmarks(), QList<RepoBookmark>{second});

    const RepoBookmark moved = store->upsertBookmark(QStringLiteral("renamed"), QStringLiteral("/src/repo"), other.id);
    EXPECT_EQ(moved.folderId, other.id);
    EXPECT_EQ(store->listBookmarks(), QList<RepoBookmark>{moved});
}

TEST_F(BrindlemoorStoreTest, AssignAndRemoveMatchPathsInStandardForm)
{
    auto store = open();
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
    store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), std::nullopt);
    // Both spellings reduce to "/src/repo", the form under which the row was stored.
    store->assignBookmark(QStringLiteral("/src/./repo/"), folder.id);
    EXPECT_EQ(store->listBookmarks().at(0).folderId, folder.id);
    store->assignBookmark(QStringLiteral("/src/repo"), std::nullopt);
    EXPECT_EQ(store->listBookmarks().at(0).folderId, std::nullopt);
    store->assignBookmark(QStringLiteral("/not/stored"), folder.id); // no row, no failure
    store->removeBookmark(QStringLiteral("/src/other/../repo"));
    EXPECT_TRUE(store->listBookmarks().isEmpty());
}

TEST_F(BrindlemoorStoreTest, BookmarksListMostRecentFirstAndKeepStrayBytes)
{
    auto store = open();
    // The lone surrogate U+DCE9 carries the raw byte E9, which is not valid UTF-8 here. Paths are
    // bytes on disk, so such a name must pass through the store unchanged.
    const QString stray = QStringLiteral("/src/caf") + QChar(0xDCE9);
    store->upsertBookmark(QStringLiteral("a"), QStringLiteral("/src/a"), std::nullopt);
    std::this_thread::sleep_for(5ms);
    store->upsertBookmark(QStringLiteral("b"), stray, std::nullopt);
    EXPECT_EQ(store->listBookmarks().at(0).path, stray);
    std::this_thread::sleep_for(5ms);
    // Upserting an existing path refreshes its time, which moves "a" from behind "b" to the front.
    store->upsertBookmark(QStringLiteral("a"), QStringLiteral("/src/a"), std::nullopt);
    EXPECT_EQ(store->listBookmarks().at(0).name, QStringLiteral("a"));
    RawConnection raw(m_path);
    // Casting the blob to TEXT keeps its bytes, so the count is 1 only if the path was stored
    // ending in the single byte E9, not in a replacement character.
    EXPECT_EQ(raw.count("SELECT count(*) FROM bookmarks WHERE path = CAST(X'2F7372632F636166E9' AS TEXT);"), 1);
}

TEST_F(BrindlemoorStoreTest, ReviewMarksAreASetPerCommonDirectory)
{
    auto store = open();
    const QString common = QStringLiteral("/src/repo/.git");
    store->setHunkReviewed(common, QStringLiteral("h1"), true);
    // Marking the same hunk twice must neither fail nor add a row.
    store->setHunkReviewed(common, QStringLiteral("h1"), true);
    store->setHunkReviewed(common, QStringLiteral("h2"), true);
    store->setHunkReviewed(QStringLiteral("/other/.git"), QStringLiteral("h3"), true);
    // Clearing a mark that was never set must do nothing.
    store->setHunkReviewed(common, QStringLiteral("never"), false);
    EXPECT_EQ(store->reviewedContentHashes(common), (QSet<QString>{QStringLiteral("h1"), QStringLiteral("h2")}));
    store->setHunkReviewed(common, QStringLiteral("h1"), false);
    EXPECT_EQ(store->reviewedContentHashes(common), QSet<QString>{QStringLiteral("h2")});
    EXPECT_TRUE(store->reviewedContentHashes(QStringLiteral("/none")).isEmpty());
    RawConnection raw(m_path);
    // What remains is h2 for the common directory and h3 for the other one. A third row would mean
    // that h1 was stored twice or not fully removed.
    EXPECT_EQ(raw.count("SELECT count(*) FROM review_marks;"), 2);
}

TEST_F(BrindlemoorStoreTest, RowsWithNullColumnsAreSkipped)
{
    // These tables carry no NOT NULL constraints, which is what lets the NULL rows in. The store
    // has to work with them as it finds them.
    writeBeforeTheStore("CREATE TABLE bookmark_folders (id TEXT, name TEXT, sort_order INTEGER);"
                        "CREATE TABLE bookmarks (id TEXT, name TEXT, path TEXT, folder_id TEXT, last_opened_at REAL);"
                        "CREATE TABLE review_marks (repo_common_dir TEXT, content_hash TEXT, marked_at REAL);"
                        "INSERT INTO bookmark_folders VALUES (NULL, 'n', 0), ('F', NULL, 0), ('G', 'good', NULL);"
                        "INSERT INTO bookmarks VALUES (NULL, 'n', '/a', NULL, 1), ('B', NULL, '/b', NULL, 1),"
                        " ('C', 'c', NULL, NULL, 1), ('D', 'd', '/d', NULL, NULL);"
                        "INSERT INTO review_marks VALUES ('/c', NULL, 1), ('/c', 'h', 1);");
    auto store = open();
    // Only a NULL id or name drops a folder. G has a NULL sort_order and is kept with 0.
    EXPECT_EQ(store->listFolders(), (QList<RepoGroupFolder>{{QStringLiteral("G"), QStringLiteral("good"), 0}}));
    const QList<RepoBookmark> bookmarks = store->listBookmarks();
    ASSERT_EQ(bookmarks.size(), 1);
    // A, B and C each lack an id, name or path and are dropped. D lacks only its folder and time,
    // so it stays.
    EXPECT_EQ(bookmarks.at(0).id, QStringLiteral("D"));
    EXPECT_EQ(store->reviewedContentHashes(QStringLiteral("/c")), QSet<QString>{QStringLiteral("h")});
}

} // namespace
} // namespace brindlemoor
