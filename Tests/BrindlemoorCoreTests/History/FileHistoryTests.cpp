#include "History/FileHistory.h"
#include "History/Reflog.h"

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QFile>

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

QStringList pathsOf(const QList<FileHistoryEntry> &entries)
{
    QStringList paths;
    for (const FileHistoryEntry &entry : entries)
        paths.append(entry.path);
    return paths;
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

class FileHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { context = RepositoryContext::resolve(repository.path(), runner); }

    TestRepository repository = TestRepository::init();
    GitRunner runner{nullptr};
    RepositoryContext context;
};

TEST_F(FileHistoryTest, FollowsTheFileThroughARenameAcrossMergesAndTags)
{
    const QString body = QStringLiteral("line one of a file long enough to be found again\n").repeated(5);
    repository.commitFile(QStringLiteral("old.txt"), body.toUtf8(), QStringLiteral("add"));
    repository.commitFile(QStringLiteral("old.txt"), (body + QStringLiteral("more\n")).toUtf8(), QStringLiteral("edit"));
    const QString main = repository.currentBranch();
    repository.createBranch(QStringLiteral("side"));
    repository.checkout(QStringLiteral("side"));
    repository.commitFile(QStringLiteral("other.txt"), "x\n", QStringLiteral("side work"));
    repository.checkout(main);
    repository.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
    const QString rename = repository.commitAll(QStringLiteral("rename"));
    repository.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"), QStringLiteral("merge"),
                    QStringLiteral("side")});
    repository.commitFile(QStringLiteral("new.txt"), (body + QStringLiteral("last\n")).toUtf8(), QStringLiteral("after"));
    repository.git({QStringLiteral("tag"), QStringLiteral("v1")});
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/brindlemoor-undo/step-1"), QStringLiteral("HEAD")});

    const QList<FileHistoryEntry> entries =
        HistoryQueries::fileHistory(runner, context, QStringLiteral("new.txt"), QStringLiteral("HEAD"), std::nullopt);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(pathsOf(entries), (QStringList{"new.txt", "new.txt", "old.txt", "old.txt"}));
    EXPECT_EQ(entries[1].commit.oid, rename);
    EXPECT_EQ(entries[1].status, QStringLiteral("R100"));
    EXPECT_EQ(entries[1].oldPath, QStringLiteral("old.txt"));
    EXPECT_EQ(entries[3].status, QStringLiteral("A"));
    EXPECT_TRUE(entries[0].commit.decorations.contains(QStringLiteral("tag: v1")));
    for (const QString &decoration : entries[0].commit.decorations)
        EXPECT_FALSE(decoration.contains(QStringLiteral("brindlemoor-undo"))) << decoration.toStdString();

    const QList<FileHistoryEntry> newest =
        HistoryQueries::fileHistory(runner, context, QStringLiteral("new.txt"), QStringLiteral("v1"), 2);
    ASSERT_EQ(newest.size(), 2);
    EXPECT_EQ(newest[1].commit.oid, rename);
}

TEST_F(FileHistoryTest, FailuresGiveEmptyListsAndOptionLikeRevisionsAreRefused)
{
    EXPECT_TRUE(HistoryQueries::fileHistory(runner, context, QStringLiteral("a.txt"), QStringLiteral("HEAD"), std::nullopt)
                    .isEmpty()); // unborn branch
    EXPECT_TRUE(HistoryQueries::reflog(runner, context, QStringLiteral("HEAD"), 10).isEmpty());

    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    EXPECT_TRUE(HistoryQueries::fileHistory(runner, context, QStringLiteral("missing.txt"), QStringLiteral("HEAD"), {})
                    .isEmpty());
    EXPECT_TRUE(
        HistoryQueries::fileHistory(runner, context, QStringLiteral("a.txt"), QStringLiteral("nope"), {}).isEmpty());
    EXPECT_TRUE(HistoryQueries::reflog(runner, context, QStringLiteral("refs/heads/nope"), 10).isEmpty());

    const QString outputFile = repository.filePath(QStringLiteral("leak.txt"));
    EXPECT_THROW((void)HistoryQueries::fileHistory(runner, context, QStringLiteral("a.txt"),
                                                   QStringLiteral("--output=") + outputFile, {}),
                 GitError);
    EXPECT_THROW((void)HistoryQueries::reflog(runner, context, QStringLiteral("--output=") + outputFile, 10), GitError);
    EXPECT_THROW((void)HistoryQueries::reflog(runner, context, QStringLiteral(" "), 10), GitError);
    EXPECT_FALSE(QFile::exists(outputFile));
}

TEST_F(FileHistoryTest, ReflogListsMovesNewestFirst)
{
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString main = repository.currentBranch();
    repository.createBranch(QStringLiteral("topic"));
    repository.checkout(QStringLiteral("topic"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second: with colon"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach"), first});

    const QList<ReflogEntry> entries = HistoryQueries::reflog(runner, context, QStringLiteral("HEAD"), 10);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].action, QStringLiteral("checkout"));
    EXPECT_EQ(entries[0].message, QStringLiteral("moving from topic to ") + first);
    EXPECT_EQ(entries[0].oid, first);
    EXPECT_EQ(entries[0].selector, QStringLiteral("HEAD@{0}"));
    EXPECT_EQ(entries[1].action, QStringLiteral("commit"));
    EXPECT_EQ(entries[1].message, QStringLiteral("second: with colon"));
    EXPECT_EQ(entries[1].commitSubject, QStringLiteral("second: with colon"));
    EXPECT_EQ(entries[1].oid, second);
    EXPECT_EQ(entries[2].message, QStringLiteral("moving from ") + main + QStringLiteral(" to topic"));
    EXPECT_EQ(entries[3].index(), 3);
    EXPECT_EQ(entries[3].action, QStringLiteral("commit (initial)"));
    EXPECT_EQ(entries[1].date, QDateTime::fromSecsSinceEpoch(repository
                                                                  .gitText({QStringLiteral("log"), QStringLiteral("-1"),
                                                                            QStringLiteral("--format=%ct"), second})
                                                                  .toLongLong(),
                                                              Qt::UTC));

    EXPECT_EQ(HistoryQueries::reflog(runner, context, QStringLiteral("topic"), 1).size(), 1);
}
