#pragma once
// The local store's thin layer over SQLite's C API: a prepared statement that is always finalized,
// binds its values as parameters and turns every failed call into a StoreError.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace brindlemoor {

class SqliteStatement final {
public:
    // Throws StoreError::statementFailed when SQLite cannot prepare the text.
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Parameters are 1-based. Text keeps stray path bytes (see PathBytes.h); absent text binds NULL.
    void bindText(int index, const QString &text);
    void bindText(int index, const std::optional<QString> &text);
    void bindBytesAsText(int index, const QByteArray &utf8);
    void bindDouble(int index, double value);
    void bindInt(int index, int value);

    // One step: true for a row, false when the statement is done; anything else throws.
    bool step();
    // One step returning SQLite's result code unexamined, for callers that map a code themselves.
    int stepResult();
    // Runs the statement to its end, for statements that return no rows.
    void run();

    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] std::optional<QString> optionalText(int column) const;
    [[nodiscard]] QByteArray bytes(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] int integer(int column) const;

private:
    void checkBind(int result) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// BEGIN IMMEDIATE on creation, ROLLBACK unless committed, so a failure leaves no half-done change.
class SqliteTransaction final {
public:
    explicit SqliteTransaction(sqlite3 *db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    sqlite3 *m_db;
    bool m_open = true;
};

// Columns keep times as seconds since 1970; QDateTime keeps milliseconds, which survive the round trip.
[[nodiscard]] double sqliteSecondsFromDate(const QDateTime &date);
[[nodiscard]] QDateTime dateFromSqliteSeconds(double seconds);

// The connection's current error text.
[[nodiscard]] QString sqliteMessage(sqlite3 *db);

} // namespace brindlemoor
