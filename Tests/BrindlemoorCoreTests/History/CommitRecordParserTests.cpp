/*
 * Checks that the record parser drops NUL and line feed bytes after a record but still accepts
 * empty last fields.
 */
#include "History/CommitRecordParser.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(CommitRecordParserTest, TrailingNulAndLineFeedBytesAreIgnored)
{
    // The literal breaks before 60 because \060 would be read as one octal escape; the length, 28,
    // keeps the NULs inside the record.
    const QByteArray record("abc\0a\0\0Ada\0ada@x\0" "60\0\0subject", 28);
    const std::optional<CommitRecord> plain = CommitRecordParser::parse(record);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->subject, QStringLiteral("subject"));
    EXPECT_EQ(CommitRecordParser::parse(record + QByteArray("\0\n\0\n\0\0", 6)), plain);
    EXPECT_EQ(CommitRecordParser::parse(record + '\n'), plain);
    EXPECT_EQ(CommitRecordParser::parse(QByteArray("\0\n", 2)), std::nullopt);

    // Empty last fields end in NULs of their own, which are part of the record.
    const std::optional<CommitRecord> bare =
        CommitRecordParser::parse(QByteArray("abc\0a\0\0Ada\0ada@x\0" "60\0\0\0\n", 23));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->subject, QString());
    EXPECT_EQ(bare->authorName, QStringLiteral("Ada"));
}
