/*
 * Checks the small derived values of the diff records, set by hand without the parser: line kinds
 * from raw numbers, truncation flags and the display path.
 */
#include "Diff/DiffDocument.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace brindlemoor;

TEST(DiffDocumentRecordsTest, RecordsAndTheirDerivedValues)
{
    for (std::uint8_t raw = 0; raw <= 5; ++raw) {
        const auto kind = diffLineKindFromRawValue(raw);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(rawValue(*kind), raw);
    }
    EXPECT_FALSE(diffLineKindFromRawValue(6).has_value());
    EXPECT_FALSE(diffLineKindFromRawValue(255).has_value());

    DiffLineIndex line;
    // The limit itself still fits; one byte more counts as truncated. The 8193 below is this limit
    // of 8192 plus one.
    line.displayByteLength = DiffDocument::renderLineByteLimit;
    EXPECT_FALSE(line.isTruncated());
    line.displayByteLength = DiffDocument::renderLineByteLimit + 1;
    EXPECT_TRUE(line.isTruncated());
    EXPECT_EQ(line.originalByteCount(), 8193);

    DiffFileDescriptor deleted;
    deleted.oldPath = QStringLiteral("gone.c");
    deleted.newPath = QStringLiteral("/dev/null");
    EXPECT_EQ(deleted.displayPath(), QStringLiteral("gone.c"));
    DiffFileDescriptor added;
    added.oldPath = QStringLiteral("/dev/null");
    added.newPath = QStringLiteral("new.c");
    EXPECT_EQ(added.displayPath(), QStringLiteral("new.c"));

    DiffDocument document;
    document.lines = {line, line};
    EXPECT_EQ(document.lineCount(), 2);
    EXPECT_FALSE(document.isTruncated());
    // Having a value is what counts, not its size: a cut at byte 0 is still a cut.
    document.truncatedAtBytes = 0;
    EXPECT_TRUE(document.isTruncated());
}
