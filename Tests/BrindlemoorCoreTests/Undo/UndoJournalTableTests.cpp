/*
 * Exercises the journal table on a real SQLite file: ordering, replacement, pruning, unreadable
 * rows, locks held by another connection, a damaged page and use from several threads. Records go
 * in through the journal on top of a shared store, while a second raw connection to the same file
 * inspects rows, plants bad ones or holds the write lock. The lock and in-memory tests also cover
 * folders, bookmarks and reviewed hunks, which live in the same store.
 */
#include "Undo/UndoJournalTable.h"

#include "Store/BrindlemoorStore.h"

#include "Platform/PathBytes.h"
#include "Support/SqliteTestConnection.h"
#include "Support/StoreFile.h"
#include "Support/TemporaryDirectory.h"
#include "ListValues.h"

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

// The label and the Git folder are derived from the arguments, so the id old gives the label
// "Commit old". Only the time and the worktree affect where a record is listed.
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

QStringList idsOf(const QList<UndoJournalRecord> &records) { return test::valuesOf(records, &UndoJournalRecord::id); }

class UndoJournalTableTest : public test::StoreFileTest {};

// Orders by time first and by write order second, within one worktree.
TEST_F(UndoJournalTableTest, UndoRecordsListNewestFirstAndLaterSavesWinTies)
{
    auto store = open();
    const UndoJournalTable journal(store);
    const QString worktree = QStringLiteral("/src/repo");
    journal.save(makeRecord(QStringLiteral("old"), worktree, 1'000));
    journal.save(makeRecord(QStringLiteral("tie-1"), worktree, 5'000));
    journal.save(makeRecord(QStringLiteral("tie-2"), worktree, 5'000));
    // The newest record of all, but in another worktree, so it must not show up in the listings
    // below.
    journal.save(makeRecord(QStringLiteral("elsewhere"), QStringLiteral("/src/other"), 9'000));
    EXPECT_EQ(idsOf(journal.list(worktree, 10)),
              (QStringList{QStringLiteral("tie-2"), QStringLiteral("tie-1"), QStringLiteral("old")}));

    // Saving again replaces the row and counts as the later write.
    UndoJournalRecord replaced = makeRecord(QStringLiteral("tie-1"), worktree, 5'000);
    replaced.label = QStringLiteral("Replaced");
    journal.save(replaced);
    // The limit of 2 cuts off the oldest record. The two ties have changed places because tie-1
    // was written last.
    const QList<UndoJournalRecord> records = journal.list(worktree, 2);
    EXPECT_EQ(idsOf(records), (QStringList{QStringLiteral("tie-1"), QStringLiteral("tie-2")}));
    EXPECT_EQ(records.at(0), replaced);
    EXPECT_EQ(journal.latest(worktree), replaced);
    EXPECT_EQ(journal.latest(QStringLiteral("/src/none")), std::nullopt);

    // The cut-off is exclusive: both ties lie exactly at 5,000 milliseconds and stay out of the
    // result.
    EXPECT_EQ(idsOf(journal.listOlderThan(QDateTime::fromMSecsSinceEpoch(5'000, Qt::UTC), worktree)),
              QStringList{QStringLiteral("old")});
    journal.remove(QStringLiteral("old"));
    // Removing an id that is not stored is no error and leaves the two ties in place.
    journal.remove(QStringLiteral("never-stored"));
    EXPECT_EQ(journal.list(worktree, 10).size(), 2);

    RawConnection raw(m_path);
    // The column holds seconds since 1970, so 5,000 milliseconds become 5.0. The date inside the
    // JSON payload counts from 2001 instead, so the two numbers must not be compared directly.
    EXPECT_EQ(raw.firstText("SELECT created_at FROM undo_journal WHERE id = 'tie-2';"), QStringLiteral("5.0"));
    EXPECT_EQ(raw.count("SELECT count(*) FROM sqlite_master WHERE name = 'idx_undo_worktree_time';"), 1);
}

// An unreadable row makes reading history fail openly, yet pruning must still be able to find the
// readable old records around it.
TEST_F(UndoJournalTableTest, CorruptPayloadFailsTheListButNotThePruningList)
{
    // Another program's table without constraints, so that a NULL payload can exist at all.
    writeBeforeTheStore("CREATE TABLE undo_journal (id TEXT PRIMARY KEY, worktree_path TEXT, created_at REAL, "
                        "payload_json TEXT);");
    auto store = open();
    const UndoJournalTable journal(store);
    const QString worktree = QStringLiteral("/src/repo");
    journal.save(makeRecord(QStringLiteral("good"), worktree, 1'000));
    RawConnection raw(m_path);
    // Both bad rows are newer, at 2 and 3 seconds, than the good one at 1 second, so asking for
    // the latest record is bound to meet them.
    for (const char *insert : {"INSERT INTO undo_journal VALUES ('corrupt', '/src/repo', 2.0, '{\"id\":');",
                               "INSERT INTO undo_journal VALUES ('null', '/src/repo', 3.0, NULL);"}) {
        raw.exec(insert);
        EXPECT_THROW((void)journal.latest(worktree), UndoRecordDecodingError);
        EXPECT_THROW((void)journal.list(worktree, 10), UndoRecordDecodingError);
        EXPECT_EQ(idsOf(journal.listOlderThan(QDateTime::fromMSecsSinceEpoch(10'000, Qt::UTC), worktree)),
                  QStringList{QStringLiteral("good")});
        // Clears the bad row so that the next kind is tested by itself.
        raw.exec("DELETE FROM undo_journal WHERE id <> 'good';");
    }
}

// Each write must report the lock as a failed statement and leave its data as it was.
TEST_F(UndoJournalTableTest, WritesAgainstAHeldWriteLockFailAndChangeNothing)
{
    // A short wait keeps the test quick, since eight writes in a row run into the lock.
    auto store = open(50ms);
    const UndoJournalTable journal(store);
    const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
    store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), folder.id);
    journal.save(makeRecord(QStringLiteral("r1"), QStringLiteral("/src/repo"), 1'000));
    store->setHunkReviewed(QStringLiteral("/c"), QStringLiteral("h"), true);

    RawConnection other(m_path);
    // Takes the write lock at once, without having to change a row first.
    other.exec("BEGIN IMMEDIATE;");
    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"deleteFolder", [&] { store->deleteFolder(folder.id); }},
        {"removeBookmark", [&] { store->removeBookmark(QStringLiteral("/src/repo")); }},
        {"remove journal record", [&] { journal.remove(QStringLiteral("r1")); }},
        {"assignBookmark", [&] { store->assignBookmark(QStringLiteral("/src/repo"), std::nullopt); }},
        {"upsertBookmark", [&] { store->upsertBookmark(QStringLiteral("x"), QStringLiteral("/src/x"), std::nullopt); }},
        {"createFolder", [&] { store->createFolder(QStringLiteral("New")); }},
        {"setHunkReviewed", [&] { store->setHunkReviewed(QStringLiteral("/c"), QStringLiteral("h"), false); }},
        {"save journal record", [&] { journal.save(makeRecord(QStringLiteral("r2"), QStringLiteral("/src/repo"), 2)); }},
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
    // Stops the test here if the bookmark is gone, because the next line reads the first element.
    ASSERT_EQ(store->listBookmarks().size(), 1);
    // The folder is still assigned, so neither deleting the folder nor clearing the assignment
    // took effect.
    EXPECT_EQ(store->listBookmarks().at(0).folderId, folder.id);
    EXPECT_EQ(idsOf(journal.list(QStringLiteral("/src/repo"), 10)), QStringList{QStringLiteral("r1")});
    EXPECT_EQ(store->reviewedContentHashes(QStringLiteral("/c")).size(), 1);
}

TEST_F(UndoJournalTableTest, WritesWaitForAShortLockOfAnotherConnection)
{
    // The default timeout has to outlast the 300 milliseconds for which the lock is held below.
    auto store = open(BrindlemoorStore::defaultBusyTimeout);
    const UndoJournalTable journal(store);
    journal.save(makeRecord(QStringLiteral("r1"), QStringLiteral("/src/repo"), 1'000));
    RawConnection other(m_path);
    other.exec("BEGIN IMMEDIATE;");
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        other.exec("ROLLBACK;");
    });
    // An exception must not escape here: leaving the test with the thread unjoined would end the
    // whole process.
    EXPECT_NO_THROW(journal.remove(QStringLiteral("r1")));
    release.join();
    EXPECT_TRUE(journal.list(QStringLiteral("/src/repo"), 10).isEmpty());
}

TEST_F(UndoJournalTableTest, AListingThatBreaksPartWayIsAnError)
{
    const QString worktree = QStringLiteral("/src/repo");
    // Zero means no page was found, as SQLite numbers its pages from 1.
    int leafPage = 0;
    {
        // The inner block closes the store and the raw connection before the file is overwritten
        // underneath them.
        auto store = open();
        const UndoJournalTable journal(store);
        // Long labels spread the table over many pages.
        for (int i = 0; i < 200; ++i) {
            UndoJournalRecord record = makeRecord(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), worktree, i);
            // 200 labels of 600 characters come to at least 120,000 bytes, which needs about 30
            // pages of 4,096 bytes.
            record.label = QString(600, QLatin1Char('x'));
            journal.save(record);
        }
        RawConnection raw(m_path);
        // Moves everything from the write-ahead log into the main file. Otherwise a later read
        // could take the intact page from the log and miss the damage.
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        // The table page holding the newest rows; the newest-first listing reads it only after others.
        leafPage = raw.count("SELECT pageno FROM dbstat WHERE name = 'undo_journal' AND pagetype = 'leaf' "
                             "ORDER BY pageno LIMIT 1 OFFSET 3;");
    }
    if (leafPage == 0)
        GTEST_SKIP() << "this SQLite has no dbstat table";
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Page 1 starts at offset 0, so page 5, for example, starts at 4 × 4,096 = 16,384.
    ASSERT_TRUE(file.seek(static_cast<qint64>(leafPage - 1) * 4096));
    file.write(QByteArray(4096, '\xff'));
    file.close();

    auto store = open();
    const UndoJournalTable journal(store);
    try {
        // The limit exceeds the 200 stored records, so the listing cannot stop before it reaches
        // the damaged page. Returning just the rows read so far would hide the loss.
        const QList<UndoJournalRecord> records = journal.list(worktree, 1000);
        ADD_FAILURE() << "returned " << records.size() << " records from a damaged table";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::statementFailed);
    }
}

TEST_F(UndoJournalTableTest, OneStoreServesSeveralThreads)
{
    auto store = open(BrindlemoorStore::defaultBusyTimeout);
    const UndoJournalTable journal(store);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied because the loop changes it while the threads run. The
        // journal is shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&journal, t] {
            for (int i = 0; i < 25; ++i) {
                // Ids run from 0-0 to 3-24 without repeats, so no save replaces another. Nothing
                // catches an exception in the thread, so a failed save would end the process.
                journal.save(makeRecord(QStringLiteral("%1-%2").arg(t).arg(i), QStringLiteral("/w"), i));
                (void)journal.list(QStringLiteral("/w"), 5);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // A limit of -1 means no limit, and 4 threads with 25 records each give 100.
    EXPECT_EQ(journal.list(QStringLiteral("/w"), -1).size(), 100);
}

TEST(UndoJournalTableInMemoryTest, AcceptsEverythingAndForgetsItWhenReleased)
{
    {
        std::shared_ptr<BrindlemoorStore> store = BrindlemoorStore::inMemory();
        const UndoJournalTable journal(store);
        const RepoGroupFolder folder = store->createFolder(QStringLiteral("Work"));
        store->upsertBookmark(QStringLiteral("repo"), QStringLiteral("/src/repo"), folder.id);
        store->setHunkReviewed(QStringLiteral("/c"), QStringLiteral("h"), true);
        journal.save(makeRecord(QStringLiteral("r1"), QStringLiteral("/src/repo"), 1'000));
        EXPECT_EQ(store->listBookmarks().size(), 1);
        EXPECT_EQ(store->listFolders().size(), 1);
        EXPECT_EQ(store->reviewedContentHashes(QStringLiteral("/c")).size(), 1);
        EXPECT_TRUE(journal.latest(QStringLiteral("/src/repo")).has_value());
        // The bookmark still refers to this folder, so deletion has to work for a folder in use.
        store->deleteFolder(folder.id);
        store->removeBookmark(QStringLiteral("/src/repo"));
        journal.remove(QStringLiteral("r1"));
    }
    // A second in-memory store is a database of its own and starts empty, with the folder name
    // free to use again.
    auto fresh = BrindlemoorStore::inMemory();
    EXPECT_TRUE(fresh->listFolders().isEmpty());
    EXPECT_TRUE(fresh->listBookmarks().isEmpty());
    EXPECT_NO_THROW(fresh->createFolder(QStringLiteral("Work")));
}

} // namespace
} // namespace brindlemoor
