/*
 * Checks that a stash's line totals are zero without files and otherwise come from its file
 * entries.
 */
#include "Repository/StashInfo.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(StashInfoTest, DetailTotalsSumTheFiles)
{
    StashDetail stash;
    EXPECT_EQ(stash.totalAdditions(), 0);
    stash.files = {{QStringLiteral("f"), std::nullopt, QStringLiteral("M"), 2, 5, false}};
    EXPECT_EQ(stash.totalAdditions(), 2);
    EXPECT_EQ(stash.totalDeletions(), 5);
}
