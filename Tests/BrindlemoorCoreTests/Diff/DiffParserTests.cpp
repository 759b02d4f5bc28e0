/*
 * Checks the parser that turns diff bytes into a DiffDocument: one flat list of line records, with
 * files and hunks that refer to it by index. Inputs are git output from fixture files and small
 * hand-written diffs, and expectInvariants checks the links between the three lists for many of
 * them. Hunk hashes are compared with a SHA-256 computed here from the path, a NUL and the changed
 * lines. The last tests hold that large input and input fed in pieces give what a plain parse
 * gives.
 */
#include "Diff/DiffParser.h"

#include "Platform/PathBytes.h"
#include "Support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace brindlemoor;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(test::fixturesPath() + QStringLiteral("/Diff/") + QLatin1String(name));
    // An unreadable fixture must stop the test; an empty array would parse to an empty document
    // and blur the real cause.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return file.readAll();
}

// The bytes of a string literal, NULs included.
template <size_t N>
QByteArray literal(const char (&text)[N])
{
    // N counts the closing NUL of the literal, so N - 1 keeps the NUL inside and drops that one. A
    // constructor that measures the text itself would stop at the first NUL, and the hash input
    // would end after the path.
    return QByteArray(text, qsizetype(N - 1));
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The pointer refers into the document's own list, so it holds just as long as that document lives
// unchanged. It is null when no file has the path.
const DiffFileDescriptor *fileNamed(const DiffDocument &document, const QString &displayPath)
{
    for (const DiffFileDescriptor &file : document.files) {
        if (file.displayPath() == displayPath)
            return &file;
    }
    return nullptr;
}

// The rules for a parsed document: line records cover the buffer without gaps, each hunk's lines
// carry that hunk's index, and hunks and files are numbered by their place in the lists. ASSERT_EQ
// returns from this helper alone, so the calling test goes on after a failure here.
void expectInvariants(const DiffDocument &document)
{
    qint64 expectedStart = 0;
    for (qsizetype i = 0; i < document.lines.size(); ++i) {
        const DiffLineIndex &line = document.lines[i];
        ASSERT_EQ(line.byteStart, expectedStart) << "line " << i;
        // The 1 is the line feed. In "abc\ndef" the records start at 0 and 4, and the sum ends at
        // 8.
        expectedStart = line.byteStart + line.byteLength + 1;
    }
    // Equal when the buffer ends in a line feed, one more when it does not: "abc\ndef" has 7 bytes
    // and gives 8.
    EXPECT_GE(expectedStart, document.rawBuffer.size());
    for (qsizetype h = 0; h < document.hunks.size(); ++h) {
        const DiffHunkDescriptor &hunk = document.hunks[h];
        EXPECT_EQ(hunk.hunkIndex, h);
        // lineCount takes in the header line, so the range starts at the header itself.
        for (qint64 k = hunk.headerLineIndex; k < hunk.headerLineIndex + hunk.lineCount; ++k)
            EXPECT_EQ(document.lines[k].hunkIndex, h) << "line " << k;
    }
    for (qsizetype f = 0; f < document.files.size(); ++f)
        EXPECT_EQ(document.files[f].fileIndex, f);
}

} // namespace

TEST(DiffParserTest, SplitsLinesWithoutAnEmptyLastLineAndCountsCarriageReturns)
{
    EXPECT_TRUE(DiffParser::parse(QByteArray()).lines.isEmpty());

    const DiffDocument unterminated = DiffParser::parse("abc\ndef");
    ASSERT_EQ(unterminated.lineCount(), 2);
    EXPECT_EQ(unterminated.lines[1].byteStart, 4);
    EXPECT_EQ(unterminated.lines[1].byteLength, 3);
    EXPECT_EQ(DiffParser::parse("abc\n\n").lineCount(), 2);

    const DiffDocument crlf = DiffParser::parse(fixture("crlf.diff"));
    expectInvariants(crlf);
    ASSERT_EQ(crlf.hunks.size(), 1);
    // Four file header lines and the hunk header come first, so index 5 is the first body line.
    // Its byte length counts the leading blank and the carriage return, 5 in all; the display
    // length leaves the carriage return out.
    const DiffLineIndex &context = crlf.lines[5]; // " one\r"
    EXPECT_EQ(context.kind, DiffLineKind::context);
    EXPECT_EQ(context.byteLength, 5);
    EXPECT_EQ(context.displayByteLength, 4);
    // The carriage returns of the changed lines are part of the hash input.
    EXPECT_EQ(crlf.hunks[0].contentHash, sha256Hex(literal("crlf.txt\0-two\r\n+TWO\r\n")));
}

TEST(DiffParserTest, ReadsEveryKindOfFileSectionOfRealGitOutput)
{
    const DiffDocument document = DiffParser::parse(fixture("mixed.diff"));
    expectInvariants(document);

    struct Expected {
        QString displayPath;
        QString oldPath;
        QString newPath;
        qint64 headerLineCount;
        qint64 hunkCount;
        bool isBinary;
        bool isNewFile;
        bool isDeletedFile;
    };
    const QString devNull = QStringLiteral("/dev/null");
    const QString tabName = QStringLiteral("tab\there");
    const QString accented = QString::fromUtf8("tést.txt");
    // Header lines are counted up to the first hunk, so the number depends on the kind of section:
    // a plain edit has "diff --git", "index", "---" and "+++", a deletion one more for its mode,
    // and a mode change just three. The new binary file has its own name as old path, not
    // "/dev/null"; isNewFile tells that it is new.
    const std::vector<Expected> expected{
        {"crlf.txt", "crlf.txt", "crlf.txt", 4, 1, false, false, false},
        {"doomed file.txt", "doomed file.txt", devNull, 5, 1, false, false, true},
        {"my file.txt", "my file.txt", "my file.txt", 4, 1, false, false, false},
        {"new name.txt", "old name.txt", "new name.txt", 4, 0, false, false, false}, // pure rename
        {"no-newline.txt", "no-newline.txt", "no-newline.txt", 4, 1, false, false, false},
        {"pic one.bin", "pic one.bin", "pic one.bin", 4, 0, true, true, false},
        {"run me.sh", "run me.sh", "run me.sh", 3, 0, false, false, false}, // mode only
        {tabName, tabName, tabName, 4, 1, false, false, false},
        {accented, accented, accented, 4, 1, false, false, false},
    };
    ASSERT_EQ(document.files.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const DiffFileDescriptor &file = document.files[qsizetype(i)];
        SCOPED_TRACE(expected[i].displayPath.toStdString());
        EXPECT_EQ(file.displayPath(), expected[i].displayPath);
        EXPECT_EQ(file.oldPath, expected[i].oldPath);
        EXPECT_EQ(file.newPath, expected[i].newPath);
        EXPECT_EQ(file.headerLineCount, expected[i].headerLineCount);
        EXPECT_EQ(file.hunkIndices.count(), expected[i].hunkCount);
        EXPECT_EQ(file.isBinary, expected[i].isBinary);
        EXPECT_EQ(file.isNewFile, expected[i].isNewFile);
        EXPECT_EQ(file.isDeletedFile, expected[i].isDeletedFile);
        EXPECT_EQ(document.lines[file.headerStartLine].kind, DiffLineKind::fileHeader);
    }

    // A deleted file's hunk hashes the new side's "/dev/null".
    const DiffFileDescriptor *doomed = fileNamed(document, QStringLiteral("doomed file.txt"));
    ASSERT_NE(doomed, nullptr);
    // hunkIndices refers into the document's list of hunks, so lowerBound is the file's first
    // hunk.
    EXPECT_EQ(document.hunks[doomed->hunkIndices.lowerBound].contentHash,
              sha256Hex(literal("/dev/null\0-gone\n")));
    // Quoted paths hash their unquoted UTF-8 bytes.
    const DiffFileDescriptor *quoted = fileNamed(document, accented);
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(document.hunks[quoted->hunkIndices.lowerBound].contentHash,
              sha256Hex(literal("t\xc3\xa9st.txt\0-caf\n+caf\xc3\xa9\n")));
}

TEST(DiffParserTest, NumbersLinesAndSkipsNoNewlineMarkers)
{
    const DiffDocument document = DiffParser::parse(fixture("mixed.diff"));
    const DiffFileDescriptor *file = fileNamed(document, QStringLiteral("no-newline.txt"));
    ASSERT_NE(file, nullptr);
    const DiffHunkDescriptor &hunk = document.hunks[file->hunkIndices.lowerBound];
    // The header, two changed lines and a marker after each of them.
    ASSERT_EQ(hunk.lineCount, 5);
    const qint64 h = hunk.headerLineIndex;
    struct Row {
        DiffLineKind kind;
        qint32 oldLine;
        qint32 newLine;
    };
    const std::vector<Row> rows{{DiffLineKind::hunkHeader, 0, 0},
                                {DiffLineKind::deletion, 1, 0},
                                {DiffLineKind::noNewlineMarker, 0, 0},
                                {DiffLineKind::addition, 0, 1},
                                {DiffLineKind::noNewlineMarker, 0, 0}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const DiffLineIndex &line = document.lines[h + qint64(i)];
        EXPECT_EQ(line.kind, rows[i].kind) << i;
        EXPECT_EQ(line.oldLineNumber, rows[i].oldLine) << i;
        EXPECT_EQ(line.newLineNumber, rows[i].newLine) << i;
        EXPECT_EQ(line.fileIndex, file->fileIndex);
    }
    // The markers do not enter the hash.
    EXPECT_EQ(hunk.contentHash, sha256Hex(literal("no-newline.txt\0-last line\n+last line changed\n")));
}

TEST(DiffParserTest, LinesBeforeTheFirstFileAreHeaderLinesOfNoFile)
{
    const DiffDocument document = DiffParser::parse(fixture("show-commit.diff"));
    expectInvariants(document);
    ASSERT_EQ(document.files.size(), 1);
    const DiffFileDescriptor &file = document.files[0];
    EXPECT_EQ(file.headerStartLine, 6);
    EXPECT_EQ(file.headerLineCount, 4);
    EXPECT_EQ(file.newPath, QStringLiteral("my file.txt"));
    // Their fileIndex is 0 although they come before the file, so the index alone does not tell
    // whose lines they are; headerStartLine does.
    for (qint64 i = 0; i < file.headerStartLine; ++i) {
        EXPECT_EQ(document.lines[i].kind, DiffLineKind::fileHeader);
        EXPECT_EQ(document.lines[i].fileIndex, 0);
        EXPECT_EQ(document.lines[i].hunkIndex, -1);
    }
}

TEST(DiffParserTest, RenamesAndCopiesTakeTheirPathsFromTheirOwnLines)
{
    const DiffDocument document = DiffParser::parse(fixture("rename-copy.diff"));
    expectInvariants(document);
    ASSERT_EQ(document.files.size(), 2);
    EXPECT_EQ(document.files[0].oldPath, QStringLiteral("source.txt"));
    EXPECT_EQ(document.files[0].newPath, QStringLiteral("copy.txt"));
    EXPECT_EQ(document.files[1].oldPath, QStringLiteral("numbers.txt"));
    EXPECT_EQ(document.files[1].newPath, QStringLiteral("counted.txt"));
    EXPECT_EQ(document.files[1].headerLineCount, 7);

    // A rename between paths with spaces has no "---"/"+++" lines and a "diff --git" line that
    // does not split at the right space.
    const DiffDocument spaced = DiffParser::parse("diff --git a/old dir/x y b/new dir/x y\n"
                                                  "similarity index 100%\n"
                                                  "rename from old dir/x y\n"
                                                  "rename to new dir/x y\n"
                                                  "diff --git \"a/caf\\303\\251 one\" \"b/caf\\303\\251 one\"\n"
                                                  "old mode 100644\n"
                                                  "new mode 100755\n");
    ASSERT_EQ(spaced.files.size(), 2);
    EXPECT_EQ(spaced.files[0].oldPath, QStringLiteral("old dir/x y"));
    EXPECT_EQ(spaced.files[0].newPath, QStringLiteral("new dir/x y"));
    // This section has no rename lines and no "---" line, so the paths can come from the quoted
    // "diff --git" line alone; \303\251 are the two bytes of the accented letter in octal.
    EXPECT_EQ(spaced.files[1].oldPath, QString::fromUtf8("café one"));
    EXPECT_EQ(spaced.files[1].newPath, QString::fromUtf8("café one"));
}

TEST(DiffParserTest, HunksEndAtTheNextHunkOrFileAndChangedLinesMayLookLikeHeaders)
{
    // Inside a hunk the first character sets the kind, so "--- a/x" is a deletion of "-- a/x" and
    // "+++ b/x" an addition. The hunk goes on until a new hunk header, a "diff --git" line or the
    // end of the input.
    const QByteArray text = "diff --git a/x b/x\n"
                            "--- a/x\n"
                            "+++ b/x\n"
                            "@@ -1,2 +1,2 @@ first\n"
                            "--- a/x\n" // a deleted line that reads like a header
                            "+++ b/x\n"
                            " index 1\n"
                            "@@ -10 +10,0 @@\n"
                            "-ten\n"
                            "diff --git a/y b/y\n"
                            "--- a/y\n"
                            "+++ b/y\n"
                            "@@ -5,2 +4,0 @@\n"
                            "-a\n"
                            "-b";
    const DiffDocument document = DiffParser::parse(text);
    expectInvariants(document);
    ASSERT_EQ(document.hunks.size(), 3);
    // Each count includes the hunk header: 1 + 3, 1 + 1 and 1 + 2.
    EXPECT_EQ(document.hunks[0].lineCount, 4);
    EXPECT_EQ(document.hunks[1].lineCount, 2);
    EXPECT_EQ(document.hunks[2].lineCount, 3);
    EXPECT_EQ(document.lines[4].kind, DiffLineKind::deletion);
    EXPECT_EQ(document.lines[5].kind, DiffLineKind::addition);
    EXPECT_EQ(document.lines[6].kind, DiffLineKind::context);
    EXPECT_EQ(document.files[0].headerLineCount, 3);
    // The upper end is exclusive: {0, 2} stands for hunks 0 and 1.
    EXPECT_EQ(document.files[0].hunkIndices, (DiffIndexRange{0, 2}));
    EXPECT_EQ(document.files[1].hunkIndices, (DiffIndexRange{2, 3}));
    // The last line has no line feed, but the hash still ends each changed line with one.
    EXPECT_EQ(document.hunks[2].contentHash, sha256Hex(literal("y\0-a\n-b\n")));

    struct Ranges {
        qint64 oldStart, oldCount, newStart, newCount;
    };
    // A count that is left out means 1, and a number that cannot be read becomes 1 as well. When a
    // side has no range at all, its start is 1 and its count 0.
    const std::vector<std::pair<QByteArray, Ranges>> headers{
        {"@@ -12,7 +12,8 @@ func", {12, 7, 12, 8}},
        {"@@ -1 +1 @@", {1, 1, 1, 1}},
        {"@@ -0,0 +1,3 @@", {0, 0, 1, 3}},
        {"@@ -5,2 +4,0 @@", {5, 2, 4, 0}},
        {"@@ -x,y +7 @@", {1, 1, 7, 1}},
        {"@@ no ranges @@", {1, 0, 1, 0}},
    };
    for (const auto &[header, ranges] : headers) {
        const DiffDocument one = DiffParser::parse("diff --git a/f b/f\n" + header + "\n");
        ASSERT_EQ(one.hunks.size(), 1) << header.constData();
        const DiffHunkDescriptor &hunk = one.hunks[0];
        EXPECT_EQ(hunk.oldStart, ranges.oldStart) << header.constData();
        EXPECT_EQ(hunk.oldCount, ranges.oldCount) << header.constData();
        EXPECT_EQ(hunk.newStart, ranges.newStart) << header.constData();
        EXPECT_EQ(hunk.newCount, ranges.newCount) << header.constData();
    }
    // Three "@" open no hunk.
    EXPECT_TRUE(DiffParser::parse("diff --git a/f b/f\n@@@ -1 -1 +1 @@@\n+x\n").hunks.isEmpty());
}

TEST(DiffParserTest, HunkHeadersWhoseLinesCannotBeNumberedAreRefused)
{
    // A range ending past the largest 64-bit number is no hunk header: its lines stay header lines,
    // or lines of the hunk before it.
    const char *const refused[] = {
        "@@ -9223372036854775807,2 +1 @@",
        "@@ -9223372036854775807 +1 @@",
        "@@ -1 +9223372036854775800,8 @@",
        "@@ -1 +1,9223372036854775807 @@",
        "@@ --9223372036854775807,-2 +1 @@",
    };
    // Start plus count has to fit into 64 bits. The second header has the implied count of 1 and
    // so ends at 9223372036854775807 + 1; the third gives 9223372036854775800 + 8, again one too
    // many. The last one is negative and falls below the smallest number.
    for (const char *header : refused) {
        const DiffDocument alone = DiffParser::parse(QByteArray("diff --git a/f b/f\n--- a/f\n+++ b/f\n") + header +
                                                     "\n-a\n+b\n");
        expectInvariants(alone);
        EXPECT_TRUE(alone.hunks.isEmpty()) << header;
        ASSERT_EQ(alone.files.size(), 1) << header;
        EXPECT_EQ(alone.files[0].headerLineCount, 6) << header;

        const DiffDocument after = DiffParser::parse(QByteArray("diff --git a/f b/f\n@@ -1 +1 @@\n-a\n") + header +
                                                     "\n+b\n");
        ASSERT_EQ(after.hunks.size(), 1) << header;
        EXPECT_EQ(after.hunks[0].lineCount, 4) << header;
        // The refused line starts with "@" and is taken as context, so it still counts in the
        // hunk's four lines.
        EXPECT_EQ(after.lines[3].kind, DiffLineKind::context) << header;
    }

    // The largest range that still fits is read; lines beyond its count stay at the last number
    // instead of wrapping round.
    const DiffDocument edge = DiffParser::parse("diff --git a/f b/f\n@@ -9223372036854775806,1 +1 @@\n-a\n b\n c\n");
    // 9223372036854775806 + 1 is exactly the largest 64-bit number, so the header is accepted.
    // Line records store 32-bit numbers, so the old number of all three lines below is 2147483647.
    ASSERT_EQ(edge.hunks.size(), 1);
    EXPECT_EQ(edge.hunks[0].oldStart, 9223372036854775806);
    for (qsizetype i = 2; i < edge.lines.size(); ++i)
        EXPECT_EQ(edge.lines[i].oldLineNumber, std::numeric_limits<qint32>::max()) << i;
}

TEST(DiffParserTest, ContentHashIgnoresPositionAndContextButNotThePath)
{
    const DiffDocument document = DiffParser::parse("diff --git a/f b/f\n--- a/f\n+++ b/f\n"
                                                    "@@ -1,3 +1,3 @@\n a\n-old\n+new\n b\n"
                                                    "@@ -40,3 +40,3 @@\n other\n-old\n+new\n context\n"
                                                    "diff --git a/g b/g\n--- a/g\n+++ b/g\n"
                                                    "@@ -1,3 +1,3 @@\n a\n-old\n+new\n b\n");
    ASSERT_EQ(document.hunks.size(), 3);
    // Equal changes within a file share one hash, so the hash alone does not tell such hunks
    // apart.
    EXPECT_EQ(document.hunks[0].contentHash, document.hunks[1].contentHash);
    EXPECT_NE(document.hunks[0].contentHash, document.hunks[2].contentHash);
    EXPECT_EQ(document.hunks[0].contentHash.size(), 64);
}

TEST(DiffParserTest, AStrayHunkBeforeAnyFileIsClosedByTheFirstFile)
{
    // A hunk needs a file to belong to. The stray lines get their kinds as in a hunk, but no hunk
    // record is made for them and their hunkIndex is -1.
    const DiffDocument document = DiffParser::parse("@@ -1 +1 @@\n-a\n+b\n"
                                                    "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n"
                                                    "@@ -1 +1 @@\n-c\n+d\n");
    ASSERT_EQ(document.hunks.size(), 1);
    ASSERT_EQ(document.files.size(), 1);
    EXPECT_EQ(document.lines[0].kind, DiffLineKind::hunkHeader);
    EXPECT_EQ(document.lines[0].hunkIndex, -1);
    EXPECT_EQ(document.lines[1].kind, DiffLineKind::deletion);
    EXPECT_EQ(document.lines[1].hunkIndex, -1);
    EXPECT_EQ(document.lines[4].kind, DiffLineKind::fileHeader); // "index …", not a hunk line
    EXPECT_EQ(document.files[0].headerLineCount, 4);
    EXPECT_EQ(document.files[0].hunkIndices, (DiffIndexRange{0, 1}));
    // Three stray lines and four header lines come first: 3 + 4 = 7.
    EXPECT_EQ(document.hunks[0].headerLineIndex, 7);
}

TEST(DiffParserTest, UnquotesAndNormalizesHeaderPaths)
{
    // Quotes are taken off just when they enclose the text, so a lone quote stays. In the sixth
    // case the outer pair goes and leaves a backslash with nothing after it, which stands for
    // itself.
    const std::vector<std::pair<QString, QString>> unquoted{
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("\"t\\303\\251st\""), QString::fromUtf8("tést")},
        {QStringLiteral("\"a\\tb\\n\\\"q\\\"\\\\\""), QStringLiteral("a\tb\n\"q\"\\")},
        {QStringLiteral("\"\\7x\""), QStringLiteral("7x")}, // a lone octal digit stands for itself
        {QStringLiteral("\"\\q\""), QStringLiteral("q")},
        {QStringLiteral("\"end\\\""), QStringLiteral("end\\")},
        {QStringLiteral("\""), QStringLiteral("\"")},
    };
    for (const auto &[input, output] : unquoted)
        EXPECT_EQ(DiffParser::unquoteGitCPath(input), output) << input.toStdString();

    // The path ends at the first real tab, and quotes and an "a/" or "b/" prefix are taken off. In
    // the quoted name the tab is written as an escape, so it survives; "c/" is neither prefix and
    // is kept.
    const std::vector<std::pair<QString, QString>> normalized{
        {QStringLiteral("b/my file.txt\t2024-01-01"), QStringLiteral("my file.txt")},
        {QStringLiteral("\"b/tab\\there\""), QStringLiteral("tab\there")},
        {QStringLiteral("/dev/null"), QStringLiteral("/dev/null")},
        {QStringLiteral("c/kept"), QStringLiteral("c/kept")},
    };
    for (const auto &[input, output] : normalized)
        EXPECT_EQ(DiffParser::normalizeHeaderPath(input), output) << input.toStdString();

    // A path that is not UTF-8 keeps its bytes.
    const DiffDocument document = DiffParser::parse("diff --git \"a/\\377x\" \"b/\\377x\"\nold mode 100644\n");
    ASSERT_EQ(document.files.size(), 1);
    // Octal 377 is byte FF, which cannot occur in UTF-8; encodePathBytes has to give it back
    // unchanged from the QString.
    EXPECT_EQ(encodePathBytes(document.files[0].newPath), QByteArray("\xffx"));
}

TEST(DiffParserTest, CutOutputKeepsWholeLinesAndCombinedOutputIsNormalizedOnRequest)
{
    GitCommandResult result;
    result.stdoutBytes = fixture("crlf.diff");
    const qsizetype full = result.stdoutBytes.size();
    result.stdoutBytes.chop(3); // in the middle of the last line
    result.stdoutTruncated = true;
    const DiffDocument cut = DiffParser::parse(result, false);
    ASSERT_TRUE(cut.truncatedAtBytes.has_value());
    // What follows the last line feed is an unfinished line and is dropped, so the cut lies just
    // behind that line feed and the buffer ends there.
    EXPECT_EQ(*cut.truncatedAtBytes, result.stdoutBytes.lastIndexOf('\n') + 1);
    EXPECT_EQ(cut.rawBuffer.size(), *cut.truncatedAtBytes);
    EXPECT_LT(*cut.truncatedAtBytes, full);

    result.stdoutBytes = "no line feed at all";
    // With no line feed to fall back to, all 19 bytes are kept and the cut is reported at their
    // end.
    EXPECT_EQ(DiffParser::parse(result, false).truncatedAtBytes, 19);

    GitCommandResult combined;
    combined.stdoutBytes = fixture("cc-merge.diff");
    EXPECT_FALSE(DiffParser::parse(combined, false).truncatedAtBytes.has_value());
    const DiffDocument raw = DiffParser::parse(combined, false);
    // The parser takes neither "diff --cc" as a file nor "@@@" as a hunk, so without normalizing
    // both lists stay empty.
    EXPECT_TRUE(raw.files.isEmpty());
    EXPECT_TRUE(raw.hunks.isEmpty());
    const DiffDocument normalized = DiffParser::parse(combined, true);
    ASSERT_EQ(normalized.files.size(), 1);
    ASSERT_EQ(normalized.hunks.size(), 1);
    EXPECT_EQ(normalized.files[0].newPath, QStringLiteral("source.txt"));
    EXPECT_EQ(normalized.hunks[0].oldCount, 10);
    EXPECT_EQ(normalized.hunks[0].newCount, 11);
}

TEST(DiffParserTest, LargeDiffsParseLikeSmallOnes)
{
    // Big enough to be parsed in segments on several threads; every section is nine lines.
    const QByteArray section = "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n keep\n-" +
                               QByteArray(300, 'o') + "\n+" + QByteArray(300, 'n') + "\r\n keep\n\\ marker\n";
    const DiffDocument small = DiffParser::parse(section);
    ASSERT_EQ(small.hunks.size(), 1);
    // The three lines before the first section hold a hunk without a file; it must not shift the
    // hunk numbers of the sections.
    QByteArray big = "commit header\n@@ -1 +1 @@\n-stray\n";
    const qint64 prefixLines = 3;
    // One section has 677 bytes, so 10 MiB / 677 + 1 gives 15489 copies, just over 10 MiB.
    const int copies = 10 * 1024 * 1024 / int(section.size()) + 1;
    big.reserve(big.size() + qsizetype(copies) * section.size());
    for (int i = 0; i < copies; ++i)
        big += section;
    const DiffDocument document = DiffParser::parse(big);
    expectInvariants(document);
    ASSERT_EQ(document.lineCount(), prefixLines + qint64(copies) * 9);
    ASSERT_EQ(document.hunks.size(), copies);
    ASSERT_EQ(document.files.size(), copies);
    for (qint64 i = 0; i < copies; ++i) {
        const DiffFileDescriptor &file = document.files[i];
        const DiffHunkDescriptor &hunk = document.hunks[i];
        // Within a section the file header is at offset 0, the hunk header at 3 and the added line
        // at 6. Indices that are off from some copy onwards would point to segments joined with a
        // wrong offset.
        ASSERT_EQ(file.headerStartLine, prefixLines + 9 * i);
        ASSERT_EQ(file.hunkIndices, (DiffIndexRange{i, i + 1}));
        ASSERT_EQ(file.headerLineCount, 3);
        ASSERT_EQ(hunk.fileIndex, i);
        ASSERT_EQ(hunk.headerLineIndex, prefixLines + 9 * i + 3);
        ASSERT_EQ(hunk.lineCount, 6);
        ASSERT_EQ(hunk.contentHash, small.hunks[0].contentHash) << i;
        const DiffLineIndex &added = document.lines[hunk.headerLineIndex + 3];
        ASSERT_EQ(added.kind, DiffLineKind::addition);
        ASSERT_EQ(added.fileIndex, i);
        ASSERT_EQ(added.newLineNumber, 2);
        ASSERT_EQ(added.displayByteLength, 301);
    }
    EXPECT_EQ(document.lines[1].hunkIndex, -1); // the stray hunk before any file
}

TEST(DiffParserTest, AStreamedDiffParsesLikeTheWholeOutputWhereverItsPiecesBreak)
{
    QByteArray noFinalFeed = fixture("mixed.diff");
    noFinalFeed.chop(1);
    const QList<std::pair<const char *, QByteArray>> inputs{
        {"mixed", fixture("mixed.diff")},
        {"rename-copy", fixture("rename-copy.diff")},
        {"crlf", fixture("crlf.diff")},
        {"show-commit", fixture("show-commit.diff")},
        {"no final line feed", noFinalFeed},
        {"stray hunk before any file", "lead\n@@ -1 +1 @@\n-x\n+y\ndiff --git a/f b/f\n@@ -1 +1 @@\n-a\n+b"},
        {"no line feed at all", "diff --git a/f b/f"},
        {"empty", {}},
    };
    for (const auto &[name, bytes] : inputs) {
        // Pieces of 1 break inside lines and between a carriage return and its line feed; 4096 can
        // take a short input in one go.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
            // With cut set, finish has to treat an unfinished last line just as parse does for
            // truncated output, so the streamed parse may not settle that line earlier.
            for (const bool cut : {false, true}) {
                SCOPED_TRACE(std::string(name) + ", pieces of " + std::to_string(piece) + (cut ? ", cut" : ""));
                DiffParser::StreamingParse streamed;
                // For empty input the loop does not run, so finish has to work without any append
                // before it.
                for (qsizetype at = 0; at < bytes.size(); at += piece)
                    streamed.append(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
                GitCommandResult whole;
                whole.stdoutBytes = bytes;
                whole.stdoutTruncated = cut;
                EXPECT_EQ(streamed.finish(cut), DiffParser::parse(whole, false));
            }
        }
    }
}
