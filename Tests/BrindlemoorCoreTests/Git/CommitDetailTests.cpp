#include "Git/CommitDetail.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

CommitFileStat stat(const char *status, qint64 additions = 0, qint64 deletions = 0)
{
    return {QStringLiteral("f"), std::nullopt, QString::fromUtf8(status), additions, deletions, false};
}

} // namespace

TEST(CommitDetailTest, StatusLabelsMatchWholeLettersOnly)
{
    const std::pair<const char *, const char *> cases[] = {
        {"A", "added"},    {"D", "deleted"},  {"R", "renamed"}, {"C", "copied"},   {"M", "modified"},
        {"T", "modified"}, {"", "modified"},  {"R100", "modified"}, {"a", "modified"},
    };
    for (const auto &[status, label] : cases)
        EXPECT_EQ(stat(status).statusLabel(), QLatin1String(label)) << status;
}

TEST(CommitDetailTest, TotalsSumTheFiles)
{
    CommitDetail commit;
    EXPECT_EQ(commit.totalAdditions(), 0);
    EXPECT_EQ(commit.totalDeletions(), 0);
    commit.files = {stat("M", 3, 1), stat("A", 10, 0), stat("D", 0, 7)};
    EXPECT_EQ(commit.totalAdditions(), 13);
    EXPECT_EQ(commit.totalDeletions(), 8);
}
