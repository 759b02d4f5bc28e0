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
    return QByteArray(text, N - 1);
}

QByteArray header(const char *oid)
{
    return "\x1e" + QByteArray(oid) + "\x1f" + "abc\x1fp1 p2\x1f" + "Ada\x1f" + "ada@x\x1f" + "100\x1f" + "tag: v1\x1f"
           + "subject";
}

} // namespace

TEST(FileHistoryParserTest, FollowsRenamesCopiesAndMissingFields)
{
    QByteArray output;
    output += header("c6") + raw("\0\nM\0new.c\0");
    output += header("c5") + raw("\0\nR100\0old.c\0new.c\0");
    output += header("c4") + raw("\0\nM\0"); // status without a path: the current one
    output += header("c3") + raw("\0\nC075\0src.c\0old.c\0"); // a copy keeps the copy's name
    output += header("c2") + raw("\0"); // no name-status fields at all
    output += "\x1e" "broken header without separators";
    output += header("c1") + raw("\0\n\0\n0\0zzz\0"); // first field is no letter
    output += header("c0") + raw("\0\nR090\0only-new.c\0");

    const QList<FileHistoryEntry> entries = FileHistoryParser::parse(output, QStringLiteral("new.c"));
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(pathsOf(entries), (QStringList{"new.c", "new.c", "old.c", "old.c", "old.c", "old.c", "only-new.c"}));
    EXPECT_EQ(entries[0].status, QStringLiteral("M"));
    EXPECT_FALSE(entries[0].isRename());
    EXPECT_EQ(entries[1].status, QStringLiteral("R100"));
    EXPECT_EQ(entries[1].oldPath, QStringLiteral("old.c"));
    EXPECT_TRUE(entries[1].isRename());
    EXPECT_EQ(entries[2].oldPath, std::nullopt);
    EXPECT_EQ(entries[3].oldPath, QStringLiteral("src.c"));
    EXPECT_TRUE(entries[3].isRename());
    EXPECT_EQ(entries[4].status, QString());
    EXPECT_EQ(entries[5].status, QString());
    EXPECT_EQ(entries[6].oldPath, std::nullopt);

    const CommitRecord &commit = entries[0].commit;
    EXPECT_EQ(commit.oid, QStringLiteral("c6"));
    EXPECT_EQ(entries[0].id(), QStringLiteral("c6"));
    EXPECT_EQ(commit.parentOIDs, (QStringList{"p1", "p2"}));
    EXPECT_EQ(commit.authorDate, QDateTime::fromSecsSinceEpoch(100, Qt::UTC));
    EXPECT_TRUE(FileHistoryParser::parse({}, QStringLiteral("x")).isEmpty());
}

TEST(ReflogParserTest, SplitsSubjectsAndSkipsBrokenEntries)
{
    const auto entry = [](const char *oid, const char *selector, const char *subject, const char *time) {
        return QByteArray(oid) + "\x1f" + "abc1234\x1f" + selector + "\x1f" + subject + "\x1f" + time + "\x1f"
               + "commit subject" + QByteArray(1, '\0');
    };
    QByteArray output;
    output += entry("1111", "HEAD@{0}", "checkout: moving from main to topic", "200");
    output += entry("2222", "HEAD@{1}", "initial pull", "1.5");
    output += entry("3333", "HEAD@{12}", "commit (amend): fix: the thing", "x");
    output += entry("  \n", "HEAD@{3}", "commit: empty id", "1");
    output += raw("4444\x1f" "too\x1f" "few\0");
    output += raw("\0\0");

    const QList<ReflogEntry> entries = ReflogParser::parse(output);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], (ReflogEntry{"1111", "abc1234", "HEAD@{0}", "checkout", "moving from main to topic",
                                       "commit subject", QDateTime::fromSecsSinceEpoch(200, Qt::UTC)}));
    EXPECT_EQ(entries[1].action, QStringLiteral("initial pull"));
    EXPECT_EQ(entries[1].message, QString());
    EXPECT_EQ(entries[1].date, QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC));
    EXPECT_EQ(entries[2].action, QStringLiteral("commit (amend)"));
    EXPECT_EQ(entries[2].message, QStringLiteral("fix: the thing"));
    EXPECT_EQ(entries[2].date, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(entries[2].index(), 12);
}

TEST(ReflogEntryTest, IndexFromSelector)
{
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
