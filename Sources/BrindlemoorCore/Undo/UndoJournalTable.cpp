/*
 * Keeps undo records as SQLite rows that hold the whole record as JSON, with the id, worktree path
 * and creation time copied into columns so that SQL can filter and sort. Reads rebuild a record
 * from the JSON alone; the copied columns only pick and order rows. The constructor ensures the
 * schema, and each later call runs one statement inside the shared store's withConnection. Lookups
 * that return steps by recency or id fail on an unreadable payload, while the scans by age and for
 * in-flight steps skip it.
 */
#include "Undo/UndoJournalTable.h"

#include "Store/BrindlemoorStore.h"
#include "Store/SqliteStatement.h"

namespace brindlemoor {

namespace {

// Idempotent: runs each time a journal is set up on a store.
constexpr const char *schemaScript = R"sql(
CREATE TABLE IF NOT EXISTS undo_journal (
    id TEXT PRIMARY KEY,
    worktree_path TEXT NOT NULL,
    created_at REAL NOT NULL,
    payload_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_undo_worktree_time ON undo_journal(worktree_path, created_at DESC);
)sql";

// Unreadable rows stay stored and are skipped, so pruning and recovery go on with the rest.
QList<UndoJournalRecord> readableRecords(SqliteStatement &select)
{
    QList<UndoJournalRecord> records;
    while (select.step()) {
        if (select.isNull(0))
            continue;
        // The try covers one row's decoding and swallows only UndoRecordDecodingError; any other
        // exception ends the scan and reaches the caller.
        try {
            records.append(UndoJournalRecord::fromJsonBytes(select.bytes(0)));
        } catch (const UndoRecordDecodingError &) {
        }
    }
    return records;
}

} // namespace

UndoJournalTable::UndoJournalTable(std::shared_ptr<BrindlemoorStore> store) : m_store(std::move(store))
{
    // Goes through m_store because the parameter has already been moved from.
    m_store->ensureSchema(schemaScript);
}

void UndoJournalTable::save(const UndoJournalRecord &record) const
{
    const QByteArray payload = record.toJsonBytes();
    m_store->withConnection([&](sqlite3 *db) {
        // The id is the primary key, so saving a finished step replaces its in-flight row. SQLite
        // does this by deleting and inserting, which gives the row a new rowid, the tie-breaker in
        // list().
        SqliteStatement save(db, "INSERT OR REPLACE INTO undo_journal (id, worktree_path, created_at, payload_json) "
                                 "VALUES (?1, ?2, ?3, ?4);");
        save.bindText(1, record.id);
        save.bindText(2, record.worktreePath);
        save.bindDouble(3, sqliteSecondsFromDate(record.createdAt));
        // Stored as text so that the JSON functions in listInFlight can read it.
        save.bindBytesAsText(4, payload);
        save.run();
    });
}

QList<UndoJournalRecord> UndoJournalTable::list(const QString &worktreePath, int limit) const
{
    return m_store->withConnection([&](sqlite3 *db) {
        SqliteStatement select(db, "SELECT payload_json FROM undo_journal WHERE worktree_path = ?1 "
                                   "ORDER BY created_at DESC, rowid DESC LIMIT ?2;");
        select.bindText(1, worktreePath);
        select.bindInt(2, limit);
        QList<UndoJournalRecord> records;
        while (select.step()) {
            if (select.isNull(0))
                throw UndoRecordDecodingError(UndoRecordDecodingError::Kind::dataCorrupted, {},
                                              QStringLiteral("the stored payload is empty"));
            records.append(UndoJournalRecord::fromJsonBytes(select.bytes(0)));
        }
        return records;
    });
}

std::optional<UndoJournalRecord> UndoJournalTable::latest(const QString &worktreePath) const
{
    // With limit 1, an unreadable newest row raises an error here and is not mistaken for an empty
    // journal.
    QList<UndoJournalRecord> records = list(worktreePath, 1);
    if (records.isEmpty())
        return std::nullopt;
    return std::move(records.first());
}

QList<UndoJournalRecord> UndoJournalTable::listOlderThan(const QDateTime &date, const QString &worktreePath) const
{
    return m_store->withConnection([&](sqlite3 *db) {
        SqliteStatement select(db,
                               "SELECT payload_json FROM undo_journal WHERE worktree_path = ?1 AND created_at < ?2;");
        select.bindText(1, worktreePath);
        // Uses the same conversion as save(), so both sides of the comparison share a unit; a
        // record created exactly at the date is not returned.
        select.bindDouble(2, sqliteSecondsFromDate(date));
        return readableRecords(select);
    });
}

QList<UndoJournalRecord> UndoJournalTable::listInFlight(const QString &worktreePath) const
{
    return m_store->withConnection([&](sqlite3 *db) {
        // CASE keeps json_type away from payloads that are not JSON, which would fail the whole query.
        SqliteStatement select(db, "SELECT payload_json FROM undo_journal WHERE worktree_path = ?1 AND "
                                   "CASE WHEN json_valid(payload_json) THEN json_type(payload_json, '$.inFlight') = "
                                   "'object' ELSE 0 END ORDER BY created_at, rowid;");
        select.bindText(1, worktreePath);
        return readableRecords(select);
    });
}

std::optional<UndoJournalRecord> UndoJournalTable::find(const QString &id) const
{
    return m_store->withConnection([&](sqlite3 *db) -> std::optional<UndoJournalRecord> {
        SqliteStatement select(db, "SELECT payload_json FROM undo_journal WHERE id = ?1;");
        select.bindText(1, id);
        if (!select.step())
            return std::nullopt;
        if (select.isNull(0))
            throw UndoRecordDecodingError(UndoRecordDecodingError::Kind::dataCorrupted, {},
                                          QStringLiteral("the stored payload is empty"));
        return UndoJournalRecord::fromJsonBytes(select.bytes(0));
    });
}

// Deletes the row alone. The recovery refs and the pack are the caller's to remove, as dropStep
// does.
void UndoJournalTable::remove(const QString &id) const
{
    m_store->withConnection([&](sqlite3 *db) {
        SqliteStatement remove(db, "DELETE FROM undo_journal WHERE id = ?1;");
        remove.bindText(1, id);
        remove.run();
    });
}

} // namespace brindlemoor
