/*
 * Checks how a parsed diff hands out its text. Small buffers are parsed and read back through the
 * document: renderedLine and displayText shorten long lines in two different ways, text and
 * rawBytes give a line uncut, and filtering takes out one file's section and parses it again as a
 * document of its own.
 */
#include "Diff/DiffDocument.h"
#include "Diff/DiffParser.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// A document of plain lines, each one line record, for the text reads.
DiffDocument documentOfLines(const QByteArray &bytes)
{
    return DiffParser::parse(bytes);
}

const QString ellipsis = QString(QChar(0x2026));

} // namespace

TEST(DiffDocumentTest, RenderedLinesCutAtCharacterBoundaries)
{
    const DiffDocument document = documentOfLines("a\xc3\xa9\n\xc3\xa9z\n\r\nplain\n");

    struct Case {
        qint64 line;
        qint64 limit;
        QString text;
        bool truncated;
        qint64 original;
        qint64 shown;
    };
    const std::vector<Case> cases{
        {0, 8192, QString::fromUtf8("aé"), false, 3, 3},
        {0, 2, QStringLiteral("a"), true, 3, 1}, // backs off before 0xC3
        {0, 1, QStringLiteral("a"), true, 3, 1},
        {0, 0, QString(), true, 3, 0},
        {0, -5, QString(), true, 3, 0},
        {1, 1, QString(), true, 3, 0}, // a two-byte character first
        {2, 8192, QString(), false, 0, 0}, // only a carriage return
        {-1, 8192, QString(), false, 0, 0},
        {4, 8192, QString(), false, 0, 0},
    };
    for (const Case &c : cases) {
        const DiffRenderedLine rendered = document.renderedLine(c.line, c.limit);
        SCOPED_TRACE(testing::Message() << "line " << c.line << " limit " << c.limit);
        EXPECT_EQ(rendered.text, c.text);
        EXPECT_EQ(rendered.isTruncated, c.truncated);
        EXPECT_EQ(rendered.originalByteCount, c.original);
        EXPECT_EQ(rendered.shownByteCount, c.shown);
    }
}

TEST(DiffDocumentTest, DisplayTextCutsAtTheByteAndMarksTheCut)
{
    const DiffDocument document = documentOfLines("a\xc3\xa9\n\r\nline\r\n");
    // Unlike renderedLine, the cut does not back off: two bytes leave "a" and a lone C3, which
    // decodes to U+FFFD, and the ellipsis marks the cut.
    EXPECT_EQ(document.displayText(0, 2), QStringLiteral("a") + QChar(0xFFFD) + ellipsis);
    EXPECT_EQ(document.displayText(0, 3), QString::fromUtf8("aé"));
    EXPECT_EQ(document.displayText(0, 0), ellipsis);
    EXPECT_EQ(document.displayText(1, 10), QString());
    EXPECT_EQ(document.displayText(-1, 10), QString());
    EXPECT_EQ(document.displayText(3, 10), QString());
    EXPECT_EQ(document.text(2), QStringLiteral("line"));
    // The raw bytes keep the carriage return that text drops, but not the line feed.
    EXPECT_EQ(document.rawBytes(1), QByteArray("\r"));
    EXPECT_EQ(document.rawBytes(2), QByteArray("line\r"));
}

TEST(DiffDocumentTest, LongLinesAreTruncatedForRenderingWithABadge)
{
    const DiffDocument document = documentOfLines(QByteArray(8192, 'x') + '\n' + QByteArray(8193, 'y') + '\n');
    EXPECT_FALSE(document.lines[0].isTruncated());
    EXPECT_TRUE(document.lines[1].isTruncated());
    const DiffRenderedLine exact = document.renderedLine(0, DiffDocument::renderLineByteLimit);
    EXPECT_FALSE(exact.isTruncated);
    EXPECT_FALSE(exact.truncationBadge().has_value());
    const DiffRenderedLine over = document.renderedLine(1, DiffDocument::renderLineByteLimit);
    EXPECT_TRUE(over.isTruncated);
    EXPECT_EQ(over.shownByteCount, 8192);
    EXPECT_EQ(over.truncationBadge(), QStringLiteral("… truncated (8.0 KB)"));
}

TEST(DiffDocumentTest, FormatsByteCounts)
{
    // The unit follows the byte count, not the rounded figure, so 1048575 is "1024 KB" and 1048576
    // becomes "1.0 MB". Kilobytes have one decimal below 10 and none from 10 on. Gigabytes are
    // still written as megabytes.
    const std::vector<std::pair<qint64, QString>> cases{
        {0, "0 B"},         {512, "512 B"},       {1023, "1023 B"},       {1024, "1.0 KB"},
        {10000, "9.8 KB"},  {10240, "10 KB"},     {11776, "12 KB"}, // 11.5 rounds away from zero
        {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5 * 1073741824LL, "5120.0 MB"},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(DiffRenderedLine::formatByteCount(count), text) << count;
}

TEST(DiffDocumentTest, FilteringReparsesOneFilesSection)
{
    // The two lines before the first header take 12 bytes, "commit abc" and two line feeds, which
    // is why the last check compares with first.mid(12).
    const QByteArray first = "commit abc\n\n"
                             "diff --git a/kept.txt b/kept.txt\n--- a/kept.txt\n+++ b/kept.txt\n@@ -1 +1 @@\n-a\n+b\n";
    const QByteArray second = "diff --git a/gone.txt b/gone.txt\ndeleted file mode 100644\n--- a/gone.txt\n"
                              "+++ /dev/null\n@@ -1 +0,0 @@\n-gone\n";
    const QByteArray third = "diff --git a/last.txt b/last.txt\n--- a/last.txt\n+++ b/last.txt\n@@ -1 +1 @@\n-x\n+y";
    const DiffDocument document = DiffParser::parse(first + second + third);
    EXPECT_FALSE(document.filtering(QStringLiteral("nothing")).has_value());

    // A deleted file is found by its old path, which is its display path.
    const auto deleted = document.filtering(QStringLiteral("gone.txt"));
    ASSERT_TRUE(deleted.has_value());
    // The result holds just that section's bytes and its indices start again at 0, while the
    // hunk's hash, made from the path and the changed lines, stays the same as in the full
    // document.
    EXPECT_EQ(deleted->rawBuffer, second);
    ASSERT_EQ(deleted->files.size(), 1);
    EXPECT_EQ(deleted->files[0].headerStartLine, 0);
    EXPECT_EQ(deleted->hunks[0].contentHash, document.hunks[1].contentHash);
    EXPECT_TRUE(document.filtering(QStringLiteral("/dev/null")).has_value());

    const auto last = document.filtering(QStringLiteral("last.txt"));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->rawBuffer, third);
    EXPECT_FALSE(last->isTruncated());

    // The lines before the first file belong to no section.
    EXPECT_EQ(document.filtering(QStringLiteral("kept.txt"))->rawBuffer, first.mid(12));
}
