/*
 * Feeds hand-written git output to the text parsers and compares the resulting structs field by
 * field, so the tests here open no repository. The inputs mix well-formed lines with broken ones,
 * because the parsers are expected to drop or default bad input instead of failing. The small
 * helpers that sit beside the parsers, a bounded lookup cache and the stash entry's derived names,
 * are checked the same way. The tests share no state and can run in any order.
 */
#include "Repository/RepositoryParsers.h"
#include "Repository/RevListCountCache.h"
#include "Repository/StashInfo.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::RepositoryParsers;

TEST(RepositoryParsersTest, TrackCounts)
{
    // A side that is not mentioned counts as zero, so "behind 1" gives {0, 1}. Text without a
    // readable number also gives zeros, and spaces or tabs around the comma do not matter.
    const QList<std::pair<QString, AheadBehind>> cases{
        {"ahead 2, behind 5", {2, 5}}, {"behind 1", {0, 1}}, {"gone", {0, 0}}, {"", {0, 0}},
        {"ahead x", {0, 0}},           {" ahead 3 ,\tbehind 4", {3, 4}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseTrackCounts(text), expected) << text.toStdString();
}

TEST(RepositoryParsersTest, CountCacheEmptiesWhenFullAndCountsLookups)
{
    // Capacities below one behave as one: storing "b" finds the cache full and empties it, so just
    // "b" is left.
    for (const qsizetype capacity : {-3, 0, 1}) {
        RevListCountCache cache(capacity);
        cache.store({1}, "a");
        cache.store({2}, "b");
        EXPECT_EQ(cache.count(), 1) << capacity;
        EXPECT_EQ(cache.value("b"), (QList<qint64>{2}));
        EXPECT_FALSE(cache.value("a"));
    }
    RevListCountCache cache(256);
    for (int i = 0; i < 256; ++i)
        cache.store({i}, QString::number(i));
    EXPECT_EQ(cache.count(), 256);
    cache.store({7}, QStringLiteral("0")); // full: emptied even for a key already present
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.value("0"), (QList<qint64>{7}));
    EXPECT_FALSE(cache.value("1"));
    // The lookup of "0" hit and the lookup of "1" missed, giving one of each. The 257 stores and
    // the count() calls add nothing.
    EXPECT_EQ(cache.statistics(), (RevListCountCache::Statistics{1, 1}));
}

TEST(RepositoryParsersTest, StashMessagesGiveBranchAndDisplayText)
{
    struct Case {
        QString message;
        std::optional<QString> branch;
        QString display;
    };
    // Branch and display text are decided separately. "On : note" has an empty branch name, so
    // there is no branch, yet the prefix is still removed. "On feature/x: " gives a branch but has
    // no text after the colon, so the whole message is shown.
    const QList<Case> cases{
        {"WIP on main: abc Fix", QStringLiteral("main"), "abc Fix"},
        {"On : note", std::nullopt, "note"},
        {"custom text", std::nullopt, "custom text"},
        {"On feature/x: ", QStringLiteral("feature/x"), "On feature/x: "},
        {"WIP on no colon", std::nullopt, "WIP on no colon"},
        {"On \tdev\t:  spaced  ", QStringLiteral("dev"), "spaced"},
    };
    for (const Case &c : cases) {
        StashInfo stash;
        stash.message = c.message;
        EXPECT_EQ(stash.parsedBranchName(), c.branch) << c.message.toStdString();
        EXPECT_EQ(stash.displayMessage(), c.display) << c.message.toStdString();
    }
    StashInfo stash;
    stash.oid = QStringLiteral("0123456789abcdef");
    EXPECT_EQ(stash.shortOID(), QStringLiteral("0123456"));
    stash.oid = QStringLiteral("abc");
    EXPECT_EQ(stash.shortOID(), QStringLiteral("abc"));
}

TEST(RepositoryParsersTest, StashListSkipsShortLinesButKeepsTheirNumber)
{
    // The middle entry has nothing after its last tab and is dropped. The third must keep index 2,
    // because that number addresses stash@{2} in git. Its message keeps the inner tab, so only the
    // first three tabs separate fields, and its unreadable date becomes the epoch.
    const QList<StashInfo> stashes = parseStashList(
        QStringLiteral("stash@{0}\taaa\t1700000000\tOn main: one\n"
                       "stash@{1}\tbbb\t1700000060\t\n"
                       "stash@{2}\tccc\tnot-a-date\tWIP on x: with\ttab\n"));
    ASSERT_EQ(stashes.size(), 2);
    EXPECT_EQ(stashes[0].index, 0);
    EXPECT_EQ(stashes[0].date, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(stashes[1].index, 2);
    EXPECT_EQ(stashes[1].oid, QStringLiteral("ccc"));
    EXPECT_EQ(stashes[1].message, QStringLiteral("WIP on x: with\ttab"));
    EXPECT_EQ(stashes[1].date, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

TEST(RepositoryParsersTest, BranchLinesGiveMarksOnlyToLocalBranches)
{
    // The current time is passed in, so staleness does not depend on the clock. One date lies 60
    // seconds back, the other 100,000,000 seconds, a little over three years.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const QString recent = QString::number(1'800'000'000 - 60);
    const QString old = QString::number(1'700'000'000);
    const QString text = QStringList{
        "refs/heads/main\tmain\tm1\t*\torigin/main\tahead 1, behind 2\t" + old,
        "refs/heads/topic\ttopic\tt1\t \t\t\t" + recent,
        "refs/heads/old\told\to1\t \t\t\t" + old,
        "refs/heads/develop\tdevelop\td1\t \t\t\tbad-date",
        "refs/heads/broken\tbroken\tb1\t \t\t\tbad-date",
        "refs/remotes/origin/HEAD\torigin\tx\t \t\t\t" + recent,
        "refs/remotes/origin/topic\torigin/topic\tr1\t \t\t\t" + old,
        "too\tfew\tfields",
    }.join('\n');
    RepositoryParsers::BranchMarks marks;
    // The remote branch is listed as pinned and merged on purpose: the last assertion then shows
    // that the marks are ignored for it, not merely absent.
    marks.pinned = {"topic", "origin/topic"};
    marks.archived = {"old"};
    marks.merged = {"topic", "main", "origin/topic"};
    const QList<BranchInfo> branches = parseBranchList(text, marks, now);
    // Eight lines give six branches: the remote's HEAD entry and the line with three fields are
    // left out.
    ASSERT_EQ(branches.size(), 6);

    const BranchInfo &main = branches[0];
    EXPECT_TRUE(main.isCurrent);
    EXPECT_EQ(main.upstreamName, QStringLiteral("origin/main"));
    EXPECT_EQ(main.aheadCount, 1);
    EXPECT_EQ(main.behindCount, 2);
    EXPECT_FALSE(main.isStale);
    EXPECT_FALSE(main.isMerged); // current

    EXPECT_TRUE(branches[1].isMerged);
    EXPECT_TRUE(branches[1].isPinned);
    EXPECT_FALSE(branches[1].isStale);
    EXPECT_FALSE(branches[1].upstreamName);
    EXPECT_TRUE(branches[2].isStale);
    EXPECT_TRUE(branches[2].isArchived);
    EXPECT_FALSE(branches[3].isStale); // develop, even dated 1970
    EXPECT_TRUE(branches[4].isStale);
    EXPECT_EQ(branches[4].lastCommitDate, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));

    const BranchInfo &remote = branches[5];
    EXPECT_TRUE(remote.isRemote);
    EXPECT_EQ(remote.name, QStringLiteral("origin/topic"));
    EXPECT_FALSE(remote.isPinned || remote.isMerged || remote.isStale || remote.isArchived);
}

TEST(RepositoryParsersTest, TagLinesWithoutAnIdAreSkipped)
{
    // The second field of v2 is empty, so its id comes from the third. The line "broken" has no id
    // field at all and yields no tag.
    EXPECT_EQ(parseTagList(QStringLiteral("v1\tabc\nbroken\nv2\t\tdef\n")),
              (QList<TagInfo>{{"v1", "abc"}, {"v2", "def"}}));
}

TEST(RepositoryParsersTest, LeftRightCountsNeedExactlyTwoNumbers)
{
    EXPECT_EQ(parseLeftRightCount(u"3\t4\n"), (AheadBehind{3, 4}));
    EXPECT_FALSE(parseLeftRightCount(u"3\n"));
    EXPECT_FALSE(parseLeftRightCount(u"1 2 3"));
}
