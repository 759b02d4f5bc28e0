/*
 * Wraps prepared SQLite statements and transactions so that a failed prepare, bind or step
 * surfaces as a StoreError with the connection's error text. A statement is prepared on
 * construction, bound, then stepped, and its columns are read after a step that returned true. The
 * transaction's BEGIN and COMMIT run as such statements too. The connection is borrowed and not
 * closed here, so it must outlive both kinds of object.
 */
#include "Store/SqliteStatement.h"

#include "Platform/PathBytes.h"
#include "Store/BrindlemoorStore.h"

#include <sqlite3.h>

#include <cmath>

namespace brindlemoor {

QString sqliteMessage(sqlite3 *db)
{
    if (!db)
        return QStringLiteral("out of memory");
    return QString::fromUtf8(sqlite3_errmsg(db));
}

namespace {

[[noreturn]] void fail(sqlite3 *db)
{
    throw StoreError(StoreError::Kind::statementFailed, sqliteMessage(db));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        // The text is copied before the finalize call, since later calls on the connection may
        // replace it. Finalizing has to happen here because the destructor does not run for an
        // object whose constructor throws.
        const QString message = sqliteMessage(m_db);
        sqlite3_finalize(m_statement);
        throw StoreError(StoreError::Kind::statementFailed, message);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::checkBind(int result) const
{
    if (result != SQLITE_OK)
        fail(m_db);
}

void SqliteStatement::bindText(int index, const QString &text)
{
    bindBytesAsText(index, encodePathBytes(text));
}

void SqliteStatement::bindText(int index, const std::optional<QString> &text)
{
    if (text)
        bindText(index, *text);
    else
        checkBind(sqlite3_bind_null(m_statement, index));
}

void SqliteStatement::bindBytesAsText(int index, const QByteArray &utf8)
{
    // An empty QByteArray may hold a null pointer, which SQLite would bind as NULL.
    const char *data = utf8.isNull() ? "" : utf8.constData();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the temporary array from
    // bindText() may die straight afterwards.
    checkBind(sqlite3_bind_text64(m_statement, index, data, static_cast<sqlite3_uint64>(utf8.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bindDouble(int index, double value)
{
    checkBind(sqlite3_bind_double(m_statement, index, value));
}

void SqliteStatement::bindInt(int index, int value)
{
    checkBind(sqlite3_bind_int(m_statement, index, value));
}

int SqliteStatement::stepResult()
{
    return sqlite3_step(m_statement);
}

bool SqliteStatement::step()
{
    switch (stepResult()) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail(m_db);
    }
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QByteArray SqliteStatement::bytes(int column) const
{
    // SQLite owns this memory and may reuse it at the next step, hence the copy below. NULL and an
    // empty value both come back as a null array; only isNull() tells them apart.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QByteArray(data, size) : QByteArray();
}

QString SqliteStatement::text(int column) const
{
    return decodePathBytes(bytes(column));
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

int SqliteStatement::integer(int column) const
{
    return sqlite3_column_int(m_statement, column);
}

SqliteTransaction::SqliteTransaction(sqlite3 *db) : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a competing writer is met here and not halfway
    // through the changes.
    SqliteStatement(m_db, "BEGIN IMMEDIATE;").run();
}

SqliteTransaction::~SqliteTransaction()
{
    // The result is ignored because this may run while another exception unwinds, when a throw
    // would end the program.
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    SqliteStatement(m_db, "COMMIT;").run();
    // Reached only after COMMIT succeeded; if it threw, the destructor still rolls back.
    m_open = false;
}

double sqliteSecondsFromDate(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime dateFromSqliteSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // Rounding, not truncation, restores the millisecond: a product just under 1001 still gives
    // 1001.
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

} // namespace brindlemoor
