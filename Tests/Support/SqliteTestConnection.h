/*
 * Opens an SQLite file directly through the C API, outside the store's own code, so a test can
 * change or inspect what is on disk. The handle is opened in the constructor and closed in the
 * destructor. Statements that must work throw, while the reading calls fall back to an empty or
 * zero value.
 */
#pragma once
// A second connection to a store's database file, as another window or program would hold it.

#include "Platform/PathBytes.h"

#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace brindlemoor::test {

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

    // The text is copied before sqlite3_free, since SQLite allocates it and the exception outlives
    // it.
    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }

    // An SQL error, an empty result and a NULL column all come back as an empty string, so a test
    // cannot tell them apart here.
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

} // namespace brindlemoor::test
