#pragma once
// A store on a database file of the test's own, in a folder that does not exist yet: the store makes it.

#include "Store/BrindlemoorStore.h"

#include "Support/TemporaryDirectory.h"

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

    TemporaryDirectory m_folder{QStringLiteral("store")};
    QString m_path = m_folder.filePath(QStringLiteral("Brindlemoor/data/brindlemoor.sqlite"));
};

} // namespace brindlemoor::test
