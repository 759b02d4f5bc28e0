/*
 * Keeps bookmarks, their folders and the marks of reviewed hunks in one SQLite database. A
 * constructor opens the connection and brings the schema up to date before the object can be used;
 * after that each method that touches the database takes the lock, prepares its statement, binds
 * the values and steps through the rows. Bookmark paths are standardised before they are written
 * or looked up, because the path is what identifies a bookmark. Work that needs two statements to
 * agree runs in a transaction.
 */
#include "Store/BrindlemoorStore.h"

#include "Platform/AppPaths.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Store/SqliteStatement.h"

#include <QUuid>

#include <sqlite3.h>

#include <cmath>
#include <filesystem>

namespace brindlemoor {

namespace {

// Every statement is idempotent: the script runs on each open.
constexpr const char *schemaScript = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS bookmark_folders (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS bookmarks (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    path TEXT NOT NULL UNIQUE,
    folder_id TEXT,
    last_opened_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS review_marks (
    repo_common_dir TEXT NOT NULL,
    content_hash TEXT NOT NULL,
    marked_at REAL NOT NULL,
    PRIMARY KEY (repo_common_dir, content_hash)
);
)sql";

// Databases made before folders existed lack the column; on all others this fails and is ignored.
constexpr const char *folderColumnMigration = "ALTER TABLE bookmarks ADD COLUMN folder_id TEXT;";

// Gives 36 characters in upper case with hyphens and no braces. Ids are compared as plain text, so
// the letter case is part of the id.
QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The base class is built before the members, so it reads the message for its prefixed text before
// m_message takes it over by move. m_message keeps the text without the prefix.
StoreError::StoreError(Kind kind, QString message)
    : EngineError((kind == Kind::openFailed ? QStringLiteral("SQLite open failed: ")
                                            : QStringLiteral("SQLite query failed: ")) +
                  message),
      m_kind(kind), m_message(std::move(message))
{
}

// SQLite creates a missing file but not the folders above it, so those are made first. A bare file
// name has an empty parent and skips that step. A folder that cannot be made throws the filesystem
// library's own error, not a StoreError.
BrindlemoorStore::BrindlemoorStore(const QString &databasePath, std::chrono::milliseconds busyTimeout)
{
    const QByteArray path = encodePathBytes(databasePath);
    const std::filesystem::path parent = std::filesystem::path(path.toStdString()).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    open(path, busyTimeout);
}

// The special name goes to SQLite as it stands, past the path handling of the other constructor;
// it must not be taken for a file.
BrindlemoorStore::BrindlemoorStore(InMemoryTag, std::chrono::milliseconds busyTimeout)
{
    open(QByteArrayLiteral(":memory:"), busyTimeout);
}

// The v2 form accepts a null handle, and if a statement were still unfinished it would delay the
// real closing until that statement is finalised.
BrindlemoorStore::~BrindlemoorStore()
{
    sqlite3_close_v2(m_db);
}

// Each call opens a database of its own that vanishes with the returned object, so two such stores
// share nothing.
std::unique_ptr<BrindlemoorStore> BrindlemoorStore::inMemory()
{
    return std::unique_ptr<BrindlemoorStore>(new BrindlemoorStore(InMemoryTag{}, defaultBusyTimeout));
}

// Returns a plain file path, the form the path constructor takes, despite the name.
QString BrindlemoorStore::defaultStoreURL()
{
    return AppPaths::applicationDataDirectory() + QStringLiteral("/brindlemoor.sqlite");
}

// Runs a further script on the open connection. SQLite stops at the first failing statement, and
// the ones before it stay in effect unless the script opened a transaction, so a script should
// bear being run again.
void BrindlemoorStore::ensureSchema(const char *script)
{
    const std::lock_guard guard(m_lock);
    char *scriptError = nullptr;
    if (sqlite3_exec(m_db, script, nullptr, nullptr, &scriptError) != SQLITE_OK) {
        // The text belongs to SQLite and has to be released with sqlite3_free, so it is copied
        // before the throw.
        const QString message = scriptError ? QString::fromUtf8(scriptError) : sqliteMessage(m_db);
        sqlite3_free(scriptError);
        throw StoreError(StoreError::Kind::statementFailed, message);
    }
}

// Works on a local handle and sets m_db only at the end. A constructor that throws never reaches
// the destructor, so each failing path here has to close the handle itself.
void BrindlemoorStore::open(const QByteArray &path, std::chrono::milliseconds busyTimeout)
{
    sqlite3 *db = nullptr;
    // The full mutex lets threads share the connection call by call; m_lock in the methods adds
    // that a whole sequence of bind, step and read is not mixed with another one.
    const int opened =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. It is null only when SQLite could not allocate it, and then the bare code is all
        // there is to report.
        const QString message = db ? sqliteMessage(db) : QStringLiteral("code %1").arg(opened);
        sqlite3_close_v2(db);
        throw StoreError(StoreError::Kind::openFailed, message);
    }
    // Several windows share the file; a statement waits for another connection's short write.
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));

    // Run after the busy timeout is set, so that the schema statements, too, wait for another
    // connection instead of failing at once.
    char *scriptError = nullptr;
    if (sqlite3_exec(db, schemaScript, nullptr, nullptr, &scriptError) != SQLITE_OK) {
        const QString message = scriptError ? QString::fromUtf8(scriptError) : sqliteMessage(db);
        sqlite3_free(scriptError);
        sqlite3_close_v2(db);
        throw StoreError(StoreError::Kind::statementFailed, message);
    }
    // CREATE TABLE IF NOT EXISTS leaves an old bookmarks table as it is, so the column has to be
    // added separately, and before any method names folder_id.
    sqlite3_exec(db, folderColumnMigration, nullptr, nullptr, nullptr);
    m_db = db;
}

// New folders all get the sort order 0, so among themselves they are listed by name. The name is
// unique letter for letter: "Work" and "work" can both exist.
RepoGroupFolder BrindlemoorStore::createFolder(const QString &name)
{
    const std::lock_guard guard(m_lock);
    RepoGroupFolder folder{newIdentifier(), name, 0};
    SqliteStatement insert(m_db, "INSERT INTO bookmark_folders (id, name, sort_order) VALUES (?1, ?2, 0);");
    insert.bindText(1, folder.id);
    insert.bindText(2, folder.name);
    // The raw result code is taken so that a name already in use can be told apart from other
    // failures.
    const int result = insert.stepResult();
    if (result == SQLITE_DONE)
        return folder;
    // SQLite may return an extended code whose low byte is the basic one: 2067, a broken UNIQUE
    // rule, is 0x813, and 0x813 & 0xff is 0x13 = 19, SQLITE_CONSTRAINT.
    if ((result & 0xff) == SQLITE_CONSTRAINT)
        throw StoreError(StoreError::Kind::statementFailed,
                         QStringLiteral("A folder named '") + name + QStringLiteral("' already exists."));
    throw StoreError(StoreError::Kind::statementFailed, sqliteMessage(m_db));
}

QList<RepoGroupFolder> BrindlemoorStore::listFolders() const
{
    const std::lock_guard guard(m_lock);
    SqliteStatement select(m_db, "SELECT id, name, sort_order FROM bookmark_folders "
                                 "ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
    QList<RepoGroupFolder> folders;
    while (select.step()) {
        // Rows another program wrote without an id or name are not folders this store can name.
        if (select.isNull(0) || select.isNull(1))
            continue;
        folders.append(RepoGroupFolder{select.text(0), select.text(1), select.integer(2)});
    }
    return folders;
}

// The table has no foreign key that would clear folder_id, so the bookmarks are released by hand
// first; they survive the folder. The transaction keeps others from seeing one change without the
// other. An unknown id matches no rows and is no error.
void BrindlemoorStore::deleteFolder(const QString &id)
{
    const std::lock_guard guard(m_lock);
    SqliteTransaction transaction(m_db);
    SqliteStatement release(m_db, "UPDATE bookmarks SET folder_id = NULL WHERE folder_id = ?1;");
    release.bindText(1, id);
    release.run();
    SqliteStatement remove(m_db, "DELETE FROM bookmark_folders WHERE id = ?1;");
    remove.bindText(1, id);
    remove.run();
    transaction.commit();
}

// Adds a bookmark or refreshes the one with the same path. On a refresh the name and time are
// replaced while the row keeps its id, and the folder changes only if one is given: a bookmark in
// folder A saved again without a folder stays in A. Taking it out of its folder is the work of
// assignBookmark.
RepoBookmark BrindlemoorStore::upsertBookmark(const QString &name, const QString &path,
                                              const std::optional<QString> &folderId)
{
    const std::lock_guard guard(m_lock);
    const QString standardPath = standardizedPath(path);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);

    // One transaction, so the row read back is the row this call wrote.
    SqliteTransaction transaction(m_db);
    SqliteStatement upsert(m_db, "INSERT INTO bookmarks (id, name, path, folder_id, last_opened_at) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5) "
                                 "ON CONFLICT(path) DO UPDATE SET name = excluded.name, "
                                 "folder_id = COALESCE(excluded.folder_id, bookmarks.folder_id), "
                                 "last_opened_at = excluded.last_opened_at;");
    // This id is used only if the row is new; on a conflict the stored one stays, which is why the
    // id is read back below.
    upsert.bindText(1, newIdentifier());
    upsert.bindText(2, name);
    upsert.bindText(3, standardPath);
    upsert.bindText(4, folderId);
    upsert.bindDouble(5, sqliteSecondsFromDate(now));
    upsert.run();

    SqliteStatement stored(m_db, "SELECT id, folder_id FROM bookmarks WHERE path = ?1;");
    stored.bindText(1, standardPath);
    if (!stored.step())
        throw StoreError(StoreError::Kind::statementFailed, QStringLiteral("The bookmark was not stored."));
    // Name, path and time are known from this call; the id and the folder come from the row, since
    // either may be older than the call.
    RepoBookmark bookmark{stored.text(0), name, standardPath, stored.optionalText(1), now};
    transaction.commit();
    return bookmark;
}

// Sets the folder without the fallback of upsertBookmark, so passing none takes the bookmark out
// of its folder. The schema does not check the id, so the caller has to pass that of an existing
// folder. A path without a bookmark changes nothing.
void BrindlemoorStore::assignBookmark(const QString &path, const std::optional<QString> &folderId)
{
    const std::lock_guard guard(m_lock);
    SqliteStatement update(m_db, "UPDATE bookmarks SET folder_id = ?1 WHERE path = ?2;");
    update.bindText(1, folderId);
    update.bindText(2, standardizedPath(path));
    update.run();
}

QList<RepoBookmark> BrindlemoorStore::listBookmarks() const
{
    const std::lock_guard guard(m_lock);
    // Bookmarks made within one clock tick share their time: the one made later comes first, as it
    // would a tick later, rather than in whatever order the sort leaves equals.
    SqliteStatement select(m_db, "SELECT id, name, path, folder_id, last_opened_at FROM bookmarks "
                                 "ORDER BY last_opened_at DESC, rowid DESC;");
    QList<RepoBookmark> bookmarks;
    while (select.step()) {
        // SQLite allows NULL in a text primary key, so the id can be missing even though the name
        // and path columns forbid it.
        if (select.isNull(0) || select.isNull(1) || select.isNull(2))
            continue;
        bookmarks.append(RepoBookmark{select.text(0), select.text(1), select.text(2), select.optionalText(3),
                                      dateFromSqliteSeconds(select.real(4))});
    }
    return bookmarks;
}

// The path goes through the same standardising as on writing, or another spelling of it would miss
// the row. Removing an absent bookmark does nothing.
void BrindlemoorStore::removeBookmark(const QString &path)
{
    const std::lock_guard guard(m_lock);
    SqliteStatement remove(m_db, "DELETE FROM bookmarks WHERE path = ?1;");
    remove.bindText(1, standardizedPath(path));
    remove.run();
}

// A mark belongs to a repository and a content hash, not to a file or a line, so hunks with the
// same hash in one repository share it. The directory is stored as given, unlike bookmark paths;
// callers must spell it the same way here and in reviewedContentHashes.
void BrindlemoorStore::setHunkReviewed(const QString &commonDir, const QString &contentHash, bool reviewed)
{
    const std::lock_guard guard(m_lock);
    if (reviewed) {
        // Marking a hunk again replaces its row and renews the time, where a plain INSERT would
        // fail on the primary key.
        SqliteStatement mark(m_db, "INSERT OR REPLACE INTO review_marks (repo_common_dir, content_hash, marked_at) "
                                   "VALUES (?1, ?2, ?3);");
        mark.bindText(1, commonDir);
        mark.bindText(2, contentHash);
        mark.bindDouble(3, sqliteSecondsFromDate(QDateTime::currentDateTimeUtc()));
        mark.run();
    } else {
        SqliteStatement unmark(m_db, "DELETE FROM review_marks WHERE repo_common_dir = ?1 AND content_hash = ?2;");
        unmark.bindText(1, commonDir);
        unmark.bindText(2, contentHash);
        unmark.run();
    }
}

// Fetches the marks of a repository in one query, so a caller can test many hunks against the set
// without a query for each. A repository without marks gives an empty set.
QSet<QString> BrindlemoorStore::reviewedContentHashes(const QString &commonDir) const
{
    const std::lock_guard guard(m_lock);
    SqliteStatement select(m_db, "SELECT content_hash FROM review_marks WHERE repo_common_dir = ?1;");
    select.bindText(1, commonDir);
    QSet<QString> hashes;
    while (select.step()) {
        if (!select.isNull(0))
            hashes.insert(select.text(0));
    }
    return hashes;
}

} // namespace brindlemoor
