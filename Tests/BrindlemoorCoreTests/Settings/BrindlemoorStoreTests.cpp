#include "Settings/BrindlemoorStore.h"

#include "Git/PathBytes.h"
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

// A second connection to the same file, as another window or program would hold it.
class RawConnection final {
public:
    explicit RawConnection(const QString &path)
    {
        if (sqlite3_open_v2(encodePathBytes(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the test connection");
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }

    QString firstText(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        QString result;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return result;
    }

    int count(const char *sql) { return firstText(sql).toInt(); }

private:
    sqlite3 *m_db = nullptr;
};

UndoJournalRecord makeRecord(const QString &id, const QString &worktree, qint64 unixMSecs)
{
    UndoJournalRecord record;
    record.id = id;
    record.createdAt = QDateTime::fromMSecsSinceEpoch(unixMSecs, Qt::UTC);
    record.label = QStringLiteral("Commit ") + id;
    record.worktreePath = worktree;
    record.commonGitDirPath = worktree + QStringLiteral("/.git");
    return record;
}

QStringList idsOf(const QList<UndoJournalRecord> &records)
{
    QStringList ids;
    for (const UndoJournalRecord &record : records)
        ids.append(record.id);
    return ids;
}

class BrindlemoorStoreTest : public ::testing::Test {
protected:
    test::TemporaryDirectory m_folder{QStringLiteral("store")};
    // A folder that does not exist yet: the store makes it.
    QString m_path = m_folder.filePath(QStringLiteral("Brindlemoor/data/brindlemoor.sqlite"));

    [[nodiscard]] std::unique_ptr<BrindlemoorStore> open(std::chrono::milliseconds busyTimeout = 100ms) const
    {
        return std::make_unique<BrindlemoorStore>(m_path, busyTimeout);
    }
};

TEST_F(BrindlemoorStoreTest, ReopeningKeepsSchemaAndDataInWriteAheadMode)
{
    {
        auto store = open();
        store->createFolder(QStringLiteral("Work"));
        store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), std::nullopt);
    }
    auto store = open();
    ASSERT_EQ(store->listFolders().size(), 1);
    EXPECT_EQ(store->listBookmarks().at(0).path, QStringLiteral("/src/repo"));
    RawConnection raw(m_path);
    EXPECT_EQ(raw.firstText("PRAGMA journal_mode;"), QStringLiteral("wal"));
    EXPECT_EQ(raw.count("SELECT count(*) FROM sqlite_master WHERE name = 'idx_undo_worktree_time';"), 1);
}

TEST_F(BrindlemoorStoreTest, OldDatabaseGainsTheFolderColumn)
{
    QDir().mkpath(QFileInfo(m_path).path());
    {
        RawConnection raw(m_path);
        raw.exec("CREATE TABLE bookmarks (id TEXT PRIMARY KEY, name TEXT NOT NULL, path TEXT NOT NULL UNIQUE, "
                 "last_opened_at REAL NOT NULL);"
                 "INSERT INTO bookmarks VALUES ('OLD', 'old', '/old', 1.5);");
    }
    auto store = open();
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("F"));
    store->assignBookmark(QStringLiteral("/old"), folder.id);
    const QList<RepoBookmark> bookmarks = store->listBookmarks();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(bookmarks.at(0).folderId, folder.id);
    EXPECT_EQ(bookmarks.at(0).lastOpenedAt.toMSecsSinceEpoch(), 1500);
}

TEST_F(BrindlemoorStoreTest, FailuresToOpenAreReported)
{
    QFile notADatabase(m_folder.filePath(QStringLiteral("garbage.sqlite")));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write(QByteArray(8192, 'x'));
    notADatabase.close();
    try {
        BrindlemoorStore store(notADatabase.fileName());
        ADD_FAILURE() << "opened a file that is not a database";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::statementFailed);
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("SQLite query failed: ")));
    }
    // The folder cannot be made where a file stands.
    EXPECT_THROW(BrindlemoorStore(notADatabase.fileName() + QStringLiteral("/inner/db.sqlite")),
                 std::filesystem::filesystem_error);
}

TEST_F(BrindlemoorStoreTest, DefaultLocationIsInTheApplicationDataFolder)
{
    EXPECT_EQ(BrindlemoorStore::defaultStoreURL(),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Brindlemoor/brindlemoor.sqlite"));
}

TEST_F(BrindlemoorStoreTest, FolderNamesAreUniqueByteWiseAndListedIgnoringCase)
{
    auto store = open();
    const RepoGroupFolder work = store->createFolder(QStringLiteral("Work"));
    EXPECT_EQ(work.sortOrder, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(work.id)
                    .hasMatch());
    try {
        store->createFolder(QStringLiteral("Work"));
        ADD_FAILURE() << "duplicate folder accepted";
    } catch (const StoreError &error) {
        EXPECT_STREQ(error.what(), "SQLite query failed: A folder named 'Work' already exists.");
    }
    store->createFolder(QStringLiteral("work"));
    store->createFolder(QStringLiteral("beta"));
    store->createFolder(QStringLiteral("Alpha"));
    store->createFolder(QStringLiteral("Delta"));
    QStringList names;
    for (const RepoGroupFolder &folder : store->listFolders())
        names.append(folder.name);
    ASSERT_EQ(names.size(), 5);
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
    EXPECT_EQ(bookmarks.at(0).folderId, std::nullopt);
}

TEST_F(BrindlemoorStoreTest, UpsertKeepsTheStoredRowAndReturnsIt)
{
    auto store = open();
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
    const RepoGroupFolder other = store->createFolder(QStringLiteral("Other"));
    const RepoBookmark first = store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), folder.id);
    std::this_thread::sleep_for(5ms);
    // Through a ".." spelling of the same folder and with no folder given.
    const RepoBookmark second =
        store->upsertBookmark(QStringLiteral("renamed"), QStringLiteral("/src/x/../repo/."), std::nullopt);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.path, QStringLiteral("/src/repo"));
    EXPECT_EQ(second.folderId, folder.id);
    EXPECT_GT(second.lastOpenedAt, first.lastOpenedAt);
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
    const QString stray = QStringLiteral("/src/caf") + QChar(0xDCE9);
    store->upsertBookmark(QStringLiteral("a"), QStringLiteral("/src/a"), std::nullopt);
    std::this_thread::sleep_for(5ms);
    store->upsertBookmark(QStringLiteral("b"), stray, std::nullopt);
    EXPECT_EQ(store->listBookmarks().at(0).path, stray);
    std::this_thread::sleep_for(5ms);
    store->upsertBookmark(QStringLiteral("a"), QStringLiteral("/src/a"), std::nullopt);
    EXPECT_EQ(store->listBookmarks().at(0).name, QStringLiteral("a"));
    RawConnection raw(m_path);
    EXPECT_EQ(raw.count("SELECT count(*) FROM bookmarks WHERE path = CAST(X'2F7372632F636166E9' AS TEXT);"), 1);
}

TEST_F(BrindlemoorStoreTest, ReviewMarksAreASetPerCommonDirectory)
{
    auto store = open();
    const QString common = QStringLiteral("/src/repo/.git");
    store->setHunkReviewed(common, QStringLiteral("h1"), true);
    store->setHunkReviewed(common, QStringLiteral("h1"), true);
    store->setHunkReviewed(common, QStringLiteral("h2"), true);
    store->setHunkReviewed(QStringLiteral("/other/.git"), QStringLiteral("h3"), true);
    store->setHunkReviewed(common, QStringLiteral("never"), false);
    EXPECT_EQ(store->reviewedContentHashes(common), (QSet<QString>{QStringLiteral("h1"), QStringLiteral("h2")}));
    store->setHunkReviewed(common, QStringLiteral("h1"), false);
    EXPECT_EQ(store->reviewedContentHashes(common), QSet<QString>{QStringLiteral("h2")});
    EXPECT_TRUE(store->reviewedContentHashes(QStringLiteral("/none")).isEmpty());
    RawConnection raw(m_path);
    EXPECT_EQ(raw.count("SELECT count(*) FROM review_marks;"), 2);
}

TEST_F(BrindlemoorStoreTest, UndoRecordsListNewestFirstAndLaterSavesWinTies)
{
    auto store = open();
    const QString worktree = QStringLiteral("/src/repo");
    store->saveUndoRecord(makeRecord(QStringLiteral("old"), worktree, 1'000));
    store->saveUndoRecord(makeRecord(QStringLiteral("tie-1"), worktree, 5'000));
    store->saveUndoRecord(makeRecord(QStringLiteral("tie-2"), worktree, 5'000));
    store->saveUndoRecord(makeRecord(QStringLiteral("elsewhere"), QStringLiteral("/src/other"), 9'000));
    EXPECT_EQ(idsOf(store->listUndoRecords(worktree, 10)),
              (QStringList{QStringLiteral("tie-2"), QStringLiteral("tie-1"), QStringLiteral("old")}));

    // Saving again replaces the row and counts as the later write.
    UndoJournalRecord replaced = makeRecord(QStringLiteral("tie-1"), worktree, 5'000);
    replaced.label = QStringLiteral("Replaced");
    store->saveUndoRecord(replaced);
    const QList<UndoJournalRecord> records = store->listUndoRecords(worktree, 2);
    EXPECT_EQ(idsOf(records), (QStringList{QStringLiteral("tie-1"), QStringLiteral("tie-2")}));
    EXPECT_EQ(records.at(0), replaced);
    EXPECT_EQ(store->latestUndoRecord(worktree), replaced);
    EXPECT_EQ(store->latestUndoRecord(QStringLiteral("/src/none")), std::nullopt);

    EXPECT_EQ(idsOf(store->listUndoRecordsOlderThan(QDateTime::fromMSecsSinceEpoch(5'000, Qt::UTC), worktree)),
              QStringList{QStringLiteral("old")});
    store->deleteUndoRecord(QStringLiteral("old"));
    store->deleteUndoRecord(QStringLiteral("never-stored"));
    EXPECT_EQ(store->listUndoRecords(worktree, 10).size(), 2);

    RawConnection raw(m_path);
    EXPECT_EQ(raw.firstText("SELECT created_at FROM undo_journal WHERE id = 'tie-2';"), QStringLiteral("5.0"));
}

TEST_F(BrindlemoorStoreTest, CorruptPayloadFailsTheListButNotThePruningList)
{
    QDir().mkpath(QFileInfo(m_path).path());
    {
        // Another program's table without constraints, so that a NULL payload can exist at all.
        RawConnection raw(m_path);
        raw.exec("CREATE TABLE undo_journal (id TEXT PRIMARY KEY, worktree_path TEXT, created_at REAL, "
                 "payload_json TEXT);");
    }
    auto store = open();
    const QString worktree = QStringLiteral("/src/repo");
    store->saveUndoRecord(makeRecord(QStringLiteral("good"), worktree, 1'000));
    RawConnection raw(m_path);
    for (const char *insert : {"INSERT INTO undo_journal VALUES ('corrupt', '/src/repo', 2.0, '{\"id\":');",
                               "INSERT INTO undo_journal VALUES ('null', '/src/repo', 3.0, NULL);"}) {
        raw.exec(insert);
        EXPECT_THROW((void)store->latestUndoRecord(worktree), UndoRecordDecodingError);
        EXPECT_THROW((void)store->listUndoRecords(worktree, 10), UndoRecordDecodingError);
        EXPECT_EQ(idsOf(store->listUndoRecordsOlderThan(QDateTime::fromMSecsSinceEpoch(10'000, Qt::UTC), worktree)),
                  QStringList{QStringLiteral("good")});
        raw.exec("DELETE FROM undo_journal WHERE id <> 'good';");
    }
}

TEST_F(BrindlemoorStoreTest, RowsWithNullColumnsAreSkipped)
{
    QDir().mkpath(QFileInfo(m_path).path());
    {
        RawConnection raw(m_path);
        raw.exec("CREATE TABLE bookmark_folders (id TEXT, name TEXT, sort_order INTEGER);"
                 "CREATE TABLE bookmarks (id TEXT, name TEXT, path TEXT, folder_id TEXT, last_opened_at REAL);"
                 "CREATE TABLE review_marks (repo_common_dir TEXT, content_hash TEXT, marked_at REAL);"
                 "INSERT INTO bookmark_folders VALUES (NULL, 'n', 0), ('F', NULL, 0), ('G', 'good', NULL);"
                 "INSERT INTO bookmarks VALUES (NULL, 'n', '/a', NULL, 1), ('B', NULL, '/b', NULL, 1),"
                 " ('C', 'c', NULL, NULL, 1), ('D', 'd', '/d', NULL, NULL);"
                 "INSERT INTO review_marks VALUES ('/c', NULL, 1), ('/c', 'h', 1);");
    }
    auto store = open();
    EXPECT_EQ(store->listFolders(), (QList<RepoGroupFolder>{{QStringLiteral("G"), QStringLiteral("good"), 0}}));
    const QList<RepoBookmark> bookmarks = store->listBookmarks();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(bookmarks.at(0).id, QStringLiteral("D"));
    EXPECT_EQ(store->reviewedContentHashes(QStringLiteral("/c")), QSet<QString>{QStringLiteral("h")});
}

TEST_F(BrindlemoorStoreTest, WritesAgainstAHeldWriteLockFailAndChangeNothing)
{
    auto store = open(50ms);
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
    store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), folder.id);
    store->saveUndoRecord(makeRecord(QStringLiteral("r1"), QStringLiteral("/src/repo"), 1'000));
    store->setHunkReviewed(QStringLiteral("/c"), QStringLiteral("h"), true);

    RawConnection other(m_path);
    other.exec("BEGIN IMMEDIATE;");
    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"deleteFolder", [&] { store->deleteFolder(folder.id); }},
        {"removeBookmark", [&] { store->removeBookmark(QStringLiteral("/src/repo")); }},
        {"deleteUndoRecord", [&] { store->deleteUndoRecord(QStringLiteral("r1")); }},
        {"assignBookmark", [&] { store->assignBookmark(QStringLiteral("/src/repo"), std::nullopt); }},
        {"upsertBookmark", [&] { store->upsertBookmark(QStringLiteral("x"), QStringLiteral("/src/x"), std::nullopt); }},
        {"createFolder", [&] { store->createFolder(QStringLiteral("New")); }},
        {"setHunkReviewed", [&] { store->setHunkReviewed(QStringLiteral("/c"), QStringLiteral("h"), false); }},
        {"saveUndoRecord", [&] { store->saveUndoRecord(makeRecord(QStringLiteral("r2"), QStringLiteral("/src/repo"), 2)); }},
    };
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "succeeded against a locked database";
        } catch (const StoreError &error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::statementFailed);
            EXPECT_TRUE(error.message().contains(QStringLiteral("locked"))) << error.what();
        }
    }
    other.exec("ROLLBACK;");

    // Readers proceed beside a writer, and nothing above was applied.
    EXPECT_EQ(store->listFolders(), QList<RepoGroupFolder>{folder});
    ASSERT_EQ(store->listBookmarks().size(), 1);
    EXPECT_EQ(store->listBookmarks().at(0).folderId, folder.id);
    EXPECT_EQ(idsOf(store->listUndoRecords(QStringLiteral("/src/repo"), 10)), QStringList{QStringLiteral("r1")});
    EXPECT_EQ(store->reviewedContentHashes(QStringLiteral("/c")).size(), 1);
}

TEST_F(BrindlemoorStoreTest, WritesWaitForAShortLockOfAnotherConnection)
{
    auto store = open(BrindlemoorStore::defaultBusyTimeout);
    store->saveUndoRecord(makeRecord(QStringLiteral("r1"), QStringLiteral("/src/repo"), 1'000));
    RawConnection other(m_path);
    other.exec("BEGIN IMMEDIATE;");
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        other.exec("ROLLBACK;");
    });
    EXPECT_NO_THROW(store->deleteUndoRecord(QStringLiteral("r1")));
    release.join();
    EXPECT_TRUE(store->listUndoRecords(QStringLiteral("/src/repo"), 10).isEmpty());
}

TEST_F(BrindlemoorStoreTest, AListingThatBreaksPartWayIsAnError)
{
    const QString worktree = QStringLiteral("/src/repo");
    int leafPage = 0;
    {
        auto store = open();
        // Long labels spread the table over many pages.
        for (int i = 0; i < 200; ++i) {
            UndoJournalRecord record = makeRecord(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), worktree, i);
            record.label = QString(600, QLatin1Char('x'));
            store->saveUndoRecord(record);
        }
        RawConnection raw(m_path);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        // The table page holding the newest rows; the newest-first listing reads it only after others.
        leafPage = raw.count("SELECT pageno FROM dbstat WHERE name = 'undo_journal' AND pagetype = 'leaf' "
                             "ORDER BY pageno LIMIT 1 OFFSET 3;");
    }
    if (leafPage == 0)
        GTEST_SKIP() << "this SQLite has no dbstat table";
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(static_cast<qint64>(leafPage - 1) * 4096));
    file.write(QByteArray(4096, '\xff'));
    file.close();

    auto store = open();
    try {
        const QList<UndoJournalRecord> records = store->listUndoRecords(worktree, 1000);
        ADD_FAILURE() << "returned " << records.size() << " records from a damaged table";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::statementFailed);
    }
}

TEST_F(BrindlemoorStoreTest, OneStoreServesSeveralThreads)
{
    auto store = open(BrindlemoorStore::defaultBusyTimeout);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                store->saveUndoRecord(makeRecord(QStringLiteral("%1-%2").arg(t).arg(i), QStringLiteral("/w"), i));
                (void)store->listUndoRecords(QStringLiteral("/w"), 5);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(store->listUndoRecords(QStringLiteral("/w"), -1).size(), 100);
}

TEST(BrindlemoorStoreInMemoryTest, AcceptsEverythingAndForgetsItWhenReleased)
{
    {
        auto store = BrindlemoorStore::inMemory();
        const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
        store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), folder.id);
        store->setHunkReviewed(QStringLiteral("/c"), QStringLiteral("h"), true);
        store->saveUndoRecord(makeRecord(QStringLiteral("r1"), QStringLiteral("/src/repo"), 1'000));
        EXPECT_EQ(store->listBookmarks().size(), 1);
        EXPECT_EQ(store->listFolders().size(), 1);
        EXPECT_EQ(store->reviewedContentHashes(QStringLiteral("/c")).size(), 1);
        EXPECT_TRUE(store->latestUndoRecord(QStringLiteral("/src/repo")).has_value());
        store->deleteFolder(folder.id);
        store->removeBookmark(QStringLiteral("/src/repo"));
        store->deleteUndoRecord(QStringLiteral("r1"));
    }
    auto fresh = BrindlemoorStore::inMemory();
    EXPECT_TRUE(fresh->listFolders().isEmpty());
    EXPECT_TRUE(fresh->listBookmarks().isEmpty());
    EXPECT_NO_THROW(fresh->createFolder(QStringLiteral("Work")));
}

} // namespace
} // namespace brindlemoor
