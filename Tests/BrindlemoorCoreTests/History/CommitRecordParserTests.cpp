#include "History/CommitRecordParser.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(CommitRecordParserTest, TrailingNulAndLineFeedBytesAreIgnored)
{
    const QByteArray record = "abc\x1f" "a\x1f" "\x1f" "Ada\x1f" "ada@x\x1f" "60\x1f" "\x1f" "subject";
    const std::optional<CommitRecord> plain = CommitRecordParser::parse(record);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->subject, QStringLiteral("subject"));
    EXPECT_EQ(CommitRecordParser::parse(record + QByteArray("\n\0\n\0\0", 5)), plain);
    EXPECT_EQ(CommitRecordParser::parse(QByteArray("\0\n", 2)), std::nullopt);
}
