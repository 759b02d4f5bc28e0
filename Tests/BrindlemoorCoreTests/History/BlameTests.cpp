/*
 * Feeds hand-written `git blame` porcelain output to BlameParser and checks the lines and commits
 * of the resulting BlameDocument. Lines refer to commits by id, so author, dates and path are
 * stored once per commit and looked up from each line. The parser is run in one call and in
 * pieces, and both must give equal documents. A separate test fills a document by hand to check
 * its date range and the heat value derived from it.
 */
#include "History/Blame.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// Ids of one repeated digit are easy to tell apart in a failure; the all-zero one marks lines that
// are not committed yet.
const QString oidA = QString(40, QLatin1Char('a'));
const QString oidB = QString(40, QLatin1Char('b'));
const QString zeros = QString(40, QLatin1Char('0'));

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The callers pass temporary QByteArrays that convert to const char *. They live until the whole
// call expression ends, so the pointers hold while this loop copies them.
QByteArray blameLines(std::initializer_list<const char *> parts)
{
    QByteArray out;
    for (const char *part : parts)
        out += QByteArray(part) + '\n';
    return out;
}

} // namespace

TEST(BlameParserTest, GroupsKeysAndQuotedPaths)
{
    const QByteArray a = oidA.toLatin1();
    const QByteArray b = oidB.toLatin1();
    // Each header gives the id, the original line, the final line and sometimes a count; the tab
    // line after it carries the text. Mixed in are things the parser must get past: a carriage
    // return at a line's end, tab content with no header, repeated spaces, and a header whose
    // count is "x". That last one is rejected along with its author and content.
    const QByteArray output = blameLines({
        a + " 1 1 2", "author Ada", "author-mail <ada@example.org>", "author-time 1000", "author-tz +0200",
        "committer Someone", "summary First one", "boundary", "filename \"dir/\\\"q\\\"\\tx.txt\"", "\tone\r",
        a + " 2 2", "\ttwo", "\tstray content without header",
        b + "   3  3 1", "author Bob", "author-mail plain@example.org", "author-time 3000.5",
        "summary Second", "previous " + a + " old name.txt", "filename new.txt", "\tthree",
        a + " 9 4 1", "\tfour",
        b + " 1 5 1", "\tfive",
        b + " 2 6 x", "author Ignored", "\tignored too",
        zeros.toLatin1() + " 6 7 1", "author Not Committed Yet", "author-mail <>", "author-time nope",
        "filename new.txt", "\tfresh",
    });
    const BlameDocument document = BlameParser::parse(output, QStringLiteral("new.txt"), QStringLiteral("HEAD"));

    // Kept are one, two, three, four, five and fresh; the stray content and the line of the broken
    // header are gone.
    ASSERT_EQ(document.lines.size(), 6);
    const QString quotedPath = QStringLiteral("dir/\"q\"\tx.txt");
    EXPECT_EQ(document.lines[0], (BlameLine{oidA, 1, 1, quotedPath, QStringLiteral("one"), true}));
    EXPECT_EQ(document.lines[1], (BlameLine{oidA, 2, 2, quotedPath, QStringLiteral("two"), false}));
    EXPECT_EQ(document.lines[2], (BlameLine{oidB, 3, 3, QStringLiteral("new.txt"), QStringLiteral("three"), true}));
    // Commit a returns after b, so a new group starts. Its second header brings no filename, and
    // the path comes from what was read for a before.
    EXPECT_TRUE(document.lines[3].startsGroup);
    EXPECT_EQ(document.lines[3].originalPath, quotedPath);
    EXPECT_EQ(document.lines[4].content, QStringLiteral("five"));
    EXPECT_EQ(document.lines[5].oid, zeros);
    EXPECT_EQ(document.lines[5].finalLineNumber, 7);

    const BlameCommitInfo a1 = document.commits.value(oidA);
    EXPECT_EQ(a1.authorName, QStringLiteral("Ada"));
    EXPECT_EQ(a1.authorEmail, QStringLiteral("ada@example.org"));
    EXPECT_EQ(a1.authorDate, at(1000));
    EXPECT_EQ(a1.summary, QStringLiteral("First one"));
    EXPECT_TRUE(a1.isBoundary);
    EXPECT_EQ(a1.filename, quotedPath);
    EXPECT_EQ(a1.shortOID(), QStringLiteral("aaaaaaa"));

    const BlameCommitInfo b1 = document.commits.value(oidB);
    EXPECT_EQ(b1.authorName, QStringLiteral("Bob")); // the broken header's keys went nowhere
    EXPECT_EQ(b1.authorEmail, QStringLiteral("plain@example.org"));
    // Fractions of a second are kept: 3000.5 seconds are 3000500 milliseconds.
    EXPECT_EQ(b1.authorDate, QDateTime::fromMSecsSinceEpoch(3000500, Qt::UTC));
    // The value of "previous" is cut at its first space, so the id comes off and the spaces in the
    // old file name stay.
    EXPECT_EQ(b1.previousOID, oidA);
    EXPECT_EQ(b1.previousFilename, QStringLiteral("old name.txt"));
    EXPECT_FALSE(b1.isBoundary);

    const BlameCommitInfo fresh = document.commits.value(zeros);
    EXPECT_TRUE(fresh.isUncommitted());
    // "<>" leaves an empty address, and the unreadable time "nope" falls back to the epoch.
    EXPECT_EQ(fresh.authorEmail, QString());
    EXPECT_EQ(fresh.authorDate, at(0));
    EXPECT_EQ(document.commits.size(), 3);
}

TEST(BlameParserTest, EmptyAndGarbageOutput)
{
    const BlameDocument empty = BlameParser::parse({}, QStringLiteral("f"), std::nullopt);
    EXPECT_TRUE(empty.lines.isEmpty());
    EXPECT_TRUE(empty.commits.isEmpty());
    EXPECT_EQ(empty.dateRange(), std::nullopt);

    // Content before a header, a key with no commit and the short id "abc" are all skipped. The
    // 64-digit id is accepted, and as no filename follows, the path given to parse is used.
    const BlameDocument garbage =
        BlameParser::parse("\tcontent first\nauthor x\nabc 1 2\n" + QString(64, 'c').toLatin1() + " 1 1\n\tok\n",
                           QStringLiteral("f"), std::nullopt);
    ASSERT_EQ(garbage.lines.size(), 1);
    EXPECT_EQ(garbage.lines[0].oid.size(), 64);
    EXPECT_EQ(garbage.lines[0].originalPath, QStringLiteral("f"));
    EXPECT_EQ(garbage.commits.value(garbage.lines[0].oid).shortOID(), QStringLiteral("ccccccc"));
}

TEST(BlameDocumentTest, DateRangeAndHeat)
{
    BlameDocument document;
    const auto info = [](const QString &oid, qint64 seconds) {
        BlameCommitInfo commit;
        commit.oid = oid;
        commit.authorDate = at(seconds);
        return commit;
    };
    // Heat and commit look-ups go by the id, so the other fields hold fillers.
    const auto line = [](const QString &oid) { return BlameLine{oid, 1, 1, {}, {}, true}; };
    document.commits.insert(oidA, info(oidA, 1000));
    document.commits.insert(oidB, info(oidB, 2000));
    // Were this uncommitted entry counted, the range would end at 999999 instead of 2000.
    document.commits.insert(zeros, info(zeros, 999999));
    EXPECT_EQ(document.dateRange(), (std::pair{at(1000), at(2000)}));
    EXPECT_DOUBLE_EQ(document.heat(line(oidA)), 0);
    EXPECT_DOUBLE_EQ(document.heat(line(oidB)), 1);
    // Uncommitted lines are as hot as the newest commit, while a line whose commit is unknown gets
    // 0.
    EXPECT_DOUBLE_EQ(document.heat(line(zeros)), 1);
    EXPECT_DOUBLE_EQ(document.heat(line(QString(40, QLatin1Char('c')))), 0);
    EXPECT_EQ(document.commit(line(QString(40, QLatin1Char('c')))), std::nullopt);

    document.commits.insert(QStringLiteral("c"), info(QStringLiteral("c"), 1500));
    // Halfway through the range: (1500 - 1000) / (2000 - 1000) = 0.5.
    EXPECT_DOUBLE_EQ(document.heat(line(QStringLiteral("c"))), 0.5);

    BlameDocument single;
    single.commits.insert(oidA, info(oidA, 1000));
    EXPECT_EQ(single.dateRange(), (std::pair{at(1000), at(1000)}));
    // With one commit the range has no width and the same formula would be 0 / 0; the result is 1.
    EXPECT_DOUBLE_EQ(single.heat(line(oidA)), 1);

    BlameDocument onlyUncommitted;
    onlyUncommitted.commits.insert(zeros, info(zeros, 5));
    EXPECT_EQ(onlyUncommitted.dateRange(), std::nullopt);
    EXPECT_TRUE(BlameCommitInfo{}.isUncommitted());
}

TEST(BlameParserTest, OutputInPiecesCutAnywhereGivesTheSameDocument)
{
    const QByteArray a = oidA.toLatin1();
    const QByteArray b = oidB.toLatin1();
    // The last line has no line feed, as cut output may end.
    const QByteArray output = blameLines({
        a + " 1 1 2", "author Ada", "author-time 1000", "summary First", "filename \"d\\303\\251j\\303\\240.txt\"",
        "\tone\r", a + " 2 2", "\ttwo", b + " 3 3 1", "author Bob", "previous " + a + " old.txt", "filename new.txt",
        "\tthree", a + " 9 4 1", "\tfour", b + " 1 5 1",
    }) + "\tlast";
    const BlameDocument whole = BlameParser::parse(output, QStringLiteral("new.txt"), std::nullopt);
    ASSERT_EQ(whole.lines.size(), 5);
    EXPECT_EQ(whole.lines[0].originalPath, QStringLiteral("d\u00e9j\u00e0.txt"));
    EXPECT_EQ(whole.lines[4].content, QStringLiteral("last"));
    EXPECT_TRUE(whole.lines[4].startsGroup);

    // Pieces of 1 cut at every byte, 41 cuts right after the first id and its space, and 4096 is
    // longer than the output, so everything arrives at once.
    for (const qsizetype piece : {1, 2, 7, 41, 64, 4096}) {
        BlameParser::Streaming parse(QStringLiteral("new.txt"), std::nullopt);
        // Here `at` is a byte offset that hides the helper of that name. The last piece is cut to
        // what remains, as sliced() must stay within the view.
        for (qsizetype at = 0; at < output.size(); at += piece)
            parse.append(QByteArrayView(output).sliced(at, std::min(piece, output.size() - at)));
        // finish() has to deliver the last line too, since no line feed ever closed it.
        EXPECT_EQ(parse.finish(), whole) << "pieces of " << piece;
    }
}

TEST(BlameParserTest, ManyLinesKeepTheirOrderAndGroups)
{
    // Enough lines to cross the parser's internal blocks several times.
    const QByteArray a = oidA.toLatin1();
    const QByteArray b = oidB.toLatin1();
    constexpr int count = 10'000;
    QByteArray output = blameLines({a + " 1 1 1", "author Ada", "summary First", "filename f.txt", "\tline 1"});
    for (int line = 2; line <= count; ++line) {
        const QByteArray number = QByteArray::number(line);
        output += (line % 3 == 0 ? b : a) + ' ' + number + ' ' + number + " 1\nfilename f.txt\n\tline " + number + '\n';
    }
    const BlameDocument document = BlameParser::parse(output, QStringLiteral("f.txt"), std::nullopt);
    ASSERT_EQ(document.lines.size(), count);
    EXPECT_EQ(document.commits.size(), 2);
    for (int row = 0; row < count; ++row) {
        const BlameLine &line = document.lines[row];
        // Fatal checks end the test at the first wrong row instead of reporting thousands after
        // it.
        ASSERT_EQ(line.finalLineNumber, row + 1);
        ASSERT_EQ(line.content, QStringLiteral("line %1").arg(row + 1));
        ASSERT_EQ(line.oid, (row + 1) % 3 == 0 ? oidB : oidA);
        // a, a, b, a, a, b…: a group starts at every change of commit.
        ASSERT_EQ(line.startsGroup, row == 0 || (row + 1) % 3 != 2);
    }
}
