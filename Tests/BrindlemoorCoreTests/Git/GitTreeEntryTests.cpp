/*
 * Checks that a tree entry without a size is unequal to one of size zero, so a set of folder,
 * sized, folder keeps two entries, and that isDirectory() follows the type field.
 */
#include "Git/GitTreeEntry.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(GitTreeEntryTest, AnAbsentSizeDiffersFromZero)
{
    const GitTreeEntry folder{QStringLiteral("040000"), QStringLiteral("tree"), QStringLiteral("1"),
                              QStringLiteral("src"), QStringLiteral("src"), std::nullopt};
    GitTreeEntry sized = folder;
    sized.size = 0;
    EXPECT_NE(folder, sized);
    EXPECT_EQ(QSet<GitTreeEntry>({folder, sized, folder}).size(), 2);
    EXPECT_TRUE(folder.isDirectory());
    GitTreeEntry blob = folder;
    blob.type = QStringLiteral("blob");
    EXPECT_FALSE(blob.isDirectory());
}
