/*
 * Feeds hand-made NUL-separated Git output to the file history and reflog parsers. The log runs
 * newest first, and the file history parser carries the path from one commit to the next, so past
 * a rename the older commits go under the old name. The streaming parser must give the same
 * entries however the bytes are cut, holding back an entry until its fields are complete. The
 * reflog parser splits the subject into action and message and drops entries with a blank id or
 * too few fields.
 */
#include "History/FileHistory.h"
#include "History/Reflog.h"

#include "HistoryFixtures.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// A literal's bytes, embedded NULs included.
template <std::size_t N>
QByteArray raw(const char (&text)[N])
{
    // Leaves out the NUL that closes a literal.
    return QByteArray(text, N - 1);
}

// One commit's header as the log prints it with -z: eight NUL-ended fields.
QByteArray header(const char *oid, const char *subject = "subject")
{
    // The literal breaks before 100 because \0100 would start with the octal escape \010.
    return QByteArray(oid) + raw("\0abc\0p1 p2\0Ada\0ada@x\0" "100\0tag: v1\0") + subject + raw("\0");
}

} // namespace

TEST(FileHistoryParserTest, FollowsRenamesCopiesAndMissingFields)
{
    QByteArray output;
    output += header("c6") + raw("\nM\0new.c\0");
    output += header("c5") + raw("\nR100\0old.c\0new.c\0");
    output += header("c4") + raw("\nM\0old.c\0");
    output += header("c3") + raw("\nC075\0src.c\0old.c\0"); // a copy keeps the copy's name
    output += header("c2"); // no name-status fields at all
    output += header("c1", "separators \x1f\x1e kept") + raw("\nM\0M\0"); // a file named like a status
    output += header("c0") + raw("\nR090\0only-new.c"); // cut short: a rename with one path, no old path

    const QList<FileHistoryEntry> entries = FileHistoryParser::parse(output, QStringLiteral("new.c"));
    ASSERT_EQ(entries.size(), 7);
    // The path starts as new.c. The rename in c5 lists itself as new.c and hands old.c to the
    // older commits; the copy in c3 doesn't hand on src.c, so c2, without fields, still gets
    // old.c.
    EXPECT_EQ(pathsOf(entries), (QStringList{"new.c", "new.c", "old.c", "old.c", "old.c", "M", "only-new.c"}));
    EXPECT_EQ(entries[0].status, QStringLiteral("M"));
    EXPECT_FALSE(entries[0].isRename());
    EXPECT_EQ(entries[1].status, QStringLiteral("R100"));
    EXPECT_EQ(entries[1].oldPath, QStringLiteral("old.c"));
    EXPECT_TRUE(entries[1].isRename());
    EXPECT_EQ(entries[2].oldPath, std::nullopt);
    EXPECT_EQ(entries[3].oldPath, QStringLiteral("src.c"));
    // isRename() holds for the copy with status C075 too.
    EXPECT_TRUE(entries[3].isRename());
    EXPECT_EQ(entries[4].status, QString());
    EXPECT_EQ(entries[5].status, QStringLiteral("M"));
    EXPECT_EQ(entries[5].commit.subject, QStringLiteral("separators \x1f\x1e kept"));
    // With one path after R090, that path is taken as the new one.
    EXPECT_EQ(entries[6].oldPath, std::nullopt);
    // Cut short after a status: the entry keeps the path the file had.
    const QList<FileHistoryEntry> cut = FileHistoryParser::parse(header("c9") + raw("\nM"), QStringLiteral("x.c"));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].status, QStringLiteral("M"));
    EXPECT_EQ(cut[0].path, QStringLiteral("x.c"));

    const CommitRecord &commit = entries[0].commit;
    EXPECT_EQ(commit.oid, QStringLiteral("c6"));
    EXPECT_EQ(entries[0].id(), QStringLiteral("c6"));
    EXPECT_EQ(commit.parentOIDs, (QStringList{"p1", "p2"}));
    EXPECT_EQ(commit.authorDate, QDateTime::fromSecsSinceEpoch(100, Qt::UTC));
    EXPECT_TRUE(FileHistoryParser::parse({}, QStringLiteral("x")).isEmpty());
}

TEST(FileHistoryParserTest, StreamedOutputTakesEachEntryOnlyOnceItsLastFieldHasArrived)
{
    QByteArray listed;
    listed += header("c5") + raw("\nR100\0old.c\0new.c\0");
    listed += header("c4"); // no name-status: known only once the next commit's id has ended
    listed += header("c3") + raw("\nM\0old.c\0");
    const QByteArray output = listed + header("c2") + raw("\nM\0M\0") + header("c1") + raw("\nR090\0only-new.c");
    const QList<FileHistoryEntry> whole = FileHistoryParser::parse(output, QStringLiteral("new.c"));
    ASSERT_EQ(whole.size(), 5);

    // Cut anywhere, the entries taken so far are the whole parse's first ones, and the rest follows.
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        FileHistoryParser::Streaming stream(QStringLiteral("new.c"));
        stream.append(QByteArrayView(output).first(cut));
        const QList<FileHistoryEntry> early = stream.entries();
        // Must hold before the next line, as first() needs a count within the list.
        ASSERT_LE(early.size(), whole.size()) << cut;
        EXPECT_EQ(early, whole.first(early.size())) << cut;
        stream.append(QByteArrayView(output).sliced(cut));
        // finish() also takes the last entry, which has no following commit to show that it is
        // complete.
        EXPECT_EQ(stream.finish(), whole) << cut;
    }

    // Fed a byte at a time, every entry whose fields have all ended is taken before the end.
    FileHistoryParser::Streaming stream(QStringLiteral("new.c"));
    for (const char byte : listed + header("c2"))
        stream.append(QByteArrayView(&byte, 1));
    // c5, c4 and c3 are complete. c2 is held back though its header has ended, because name-status
    // fields may still follow; they arrive below and make it the fourth.
    EXPECT_EQ(stream.entries(), whole.first(3));
    stream.append(raw("\nM\0M\0"));
    EXPECT_EQ(stream.entries(), whole.first(4));
}

TEST(ReflogParserTest, SplitsSubjectsAndSkipsBrokenEntries)
{
    // Builds six NUL-ended fields: id, short id, selector, subject, time and the commit's own
    // subject.
    const auto entry = [](const char *oid, const char *selector, const char *subject, const char *time) {
        return QByteArray(oid) + raw("\0abc1234\0") + selector + raw("\0") + subject + raw("\0") + time +
               raw("\0commit \x1f subject\0");
    };
    QByteArray output;
    output += entry("1111", "HEAD@{0}", "checkout: moving from main to topic", "200");
    // Without a colon the whole subject is the action; 1.5 seconds becomes 1500 milliseconds.
    output += entry("2222", "HEAD@{1}", "initial pull", "1.5");
    // The subject splits at its first colon, so the one after fix stays in the message. A time
    // that is no number becomes the epoch.
    output += entry("3333", "HEAD@{12}", "commit (amend): fix: the \x1e thing", "x");
    output += entry("  \n", "HEAD@{3}", "commit: empty id", "1");
    output += raw("4444\0too\0few\0"); // an entry cut short

    const QList<ReflogEntry> entries = ReflogParser::parse(output);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], (ReflogEntry{"1111", "abc1234", "HEAD@{0}", "checkout", "moving from main to topic",
                                       "commit \x1f subject", QDateTime::fromSecsSinceEpoch(200, Qt::UTC)}));
    EXPECT_EQ(entries[1].action, QStringLiteral("initial pull"));
    EXPECT_EQ(entries[1].message, QString());
    EXPECT_EQ(entries[1].date, QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC));
    EXPECT_EQ(entries[2].action, QStringLiteral("commit (amend)"));
    EXPECT_EQ(entries[2].message, QStringLiteral("fix: the \x1e thing"));
    EXPECT_EQ(entries[2].date, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(entries[2].index(), 12);
    EXPECT_TRUE(ReflogParser::parse({}).isEmpty());
}

TEST(ReflogEntryTest, IndexFromSelector)
{
    // A number counts only inside braces, and the last pair decides, so a{1}b{2} gives 2. A date,
    // empty braces or braces in the wrong order give no index.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"HEAD@{12}", 12}, {"HEAD@{0}", 0},         {"main@{2024-01-01 10:00:00}", std::nullopt},
        {"HEAD@{}", std::nullopt}, {"HEAD", std::nullopt}, {"HEAD}{", std::nullopt},
        {"a{1}b{2}", 2},
    };
    for (const auto &[selector, expected] : cases) {
        ReflogEntry entry;
        entry.selector = QString::fromUtf8(selector);
        EXPECT_EQ(entry.index(), expected) << selector;
    }
}
