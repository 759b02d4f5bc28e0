#pragma once
// A store on a database file of the test's own, in a folder that does not exist yet: the store makes it,
// unless the test writes the file first as an older version or another program left it.

#include "Store/BrindlemoorStore.h"

#include "Support/SqliteTestConnection.h"
#include "Support/TemporaryDirectory.h"

#include <QDir>
#include <QFileInfo>

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace brindlemoor::test {

class StoreFileTest : public ::testing::Test {
protected:
    [[nodiscard]] std::shared_ptr<BrindlemoorStore>
    open(std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(100)) const
    {
        return std::make_shared<BrindlemoorStore>(m_path, busyTimeout);
    }
    // Writes the database file by hand, before any store opens it.
    void writeBeforeTheStore(const char *sql) const
    {
        QDir().mkpath(QFileInfo(m_path).path());
        RawConnection(m_path).exec(sql);
    }

    TemporaryDirectory m_folder{QStringLiteral("store")};
    QString m_path = m_folder.filePath(QStringLiteral("Brindlemoor/data/brindlemoor.sqlite"));
};

} // namespace brindlemoor::test
