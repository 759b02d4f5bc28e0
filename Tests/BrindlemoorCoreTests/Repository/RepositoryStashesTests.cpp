#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

struct StashFixture {
    StashFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        service = harness.open(repository.path());
    }

    // Stashes a change of a.txt to `content`; returns the stash commit's id.
    QString stashEdit(const QByteArray &content)
    {
        repository.writeFile(QStringLiteral("a.txt"), content);
        repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        return repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")});
    }
    [[nodiscard]] QStringList stashOids() const
    {
        QStringList oids;
        for (const StashInfo &stash : service->stashes().listStashes())
            oids.append(stash.oid);
        return oids;
    }
    [[nodiscard]] QStringList lastArguments() const
    {
        const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
        return entries.empty() ? QStringList() : entries.back().arguments;
    }

    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<GitRepositoryService> service;
};

void expectPreconditionError(const std::function<void()> &operation, const QString &message)
{
    try {
        operation();
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::undoPreconditionFailed);
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Undo precondition failed: ") + message);
    }
}

} // namespace

TEST(GitRepositoryServiceStashesTest, PushWithUntrackedKeepsTheIndexAndPassesTheMessageUntrimmed)
{
    StashFixture f;
    f.repository.writeFile(QStringLiteral("a.txt"), "staged\n");
    f.repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    f.repository.writeFile(QStringLiteral("new.txt"), "untracked\n");

    f.service->stashes().stashPush(QStringLiteral("  "), true, true);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u"),
                                              QStringLiteral("--keep-index"), QStringLiteral("-m"),
                                              QStringLiteral("  ")}));
    EXPECT_FALSE(QFile::exists(f.repository.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(f.repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QStringLiteral("a.txt"));

    // Popping by id brings the untracked file back.
    const QString oid = f.stashOids().value(0);
    f.repository.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
    f.service->stashes().stashPop(oid);
    EXPECT_EQ(f.repository.readFile(QStringLiteral("new.txt")), "untracked\n");
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "staged\n");
    EXPECT_TRUE(f.stashOids().isEmpty());

    f.repository.writeFile(QStringLiteral("a.txt"), "again\n");
    f.service->stashes().stashPush(std::nullopt, false, false);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("push")}));
    f.repository.writeFile(QStringLiteral("a.txt"), "again\n");
    f.service->stashes().stashPush(QString(), false, false);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("push")}));
}

TEST(GitRepositoryServiceStashesTest, ApplyFindsAStashAtItsCurrentPosition)
{
    StashFixture f;
    const QString wanted = f.stashEdit("wanted\n");
    f.stashEdit("second\n");
    f.stashEdit("third\n"); // the wanted stash now sits at stash@{2}

    f.service->stashes().stashApply(wanted, false);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("apply"),
                                              QStringLiteral("stash@{2}")}));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "wanted\n");
    EXPECT_EQ(f.stashOids().size(), 3);
}

TEST(GitRepositoryServiceStashesTest, DropsSeveralFromTheHighestPositionDown)
{
    StashFixture f;
    const QString oldest = f.stashEdit("one\n");
    const QString middle = f.stashEdit("two\n");
    const QString newest = f.stashEdit("three\n");

    EXPECT_EQ(f.service->stashes().stashDrop(QStringList{newest, oldest, QStringLiteral("0123456789abcdef")}), 2);
    const std::vector<GitTranscriptEntry> entries = f.harness.runner()->transcript()->snapshot();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].arguments.last(), QStringLiteral("stash@{2}"));
    EXPECT_EQ(entries.back().arguments.last(), QStringLiteral("stash@{0}"));
    EXPECT_EQ(f.stashOids(), QStringList{middle});

    const std::size_t runs = f.harness.runner()->transcript()->snapshot().size();
    EXPECT_EQ(f.service->stashes().stashDrop(QStringList{}), 0);
    EXPECT_EQ(f.harness.runner()->transcript()->snapshot().size(), runs);
    expectPreconditionError([&] { (void)f.service->stashes().stashDrop(QStringList{oldest, newest}); },
                            QStringLiteral("None of the selected stashes exist anymore (stash list changed)."));
    EXPECT_EQ(f.stashOids(), QStringList{middle});
}

TEST(GitRepositoryServiceStashesTest, AStashThatIsGoneIsReportedByEveryOperation)
{
    StashFixture f;
    const QString gone = f.stashEdit("gone\n");
    const QString kept = f.stashEdit("kept\n");
    f.repository.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("--quiet"),
                      QStringLiteral("stash@{1}")});
    const QString message =
        QStringLiteral("Stash ") + gone.left(8) + QStringLiteral(" no longer exists (stash list changed).");
    expectPreconditionError([&] { f.service->stashes().stashApply(gone, true); }, message);
    expectPreconditionError([&] { f.service->stashes().stashPop(gone); }, message);
    expectPreconditionError([&] { f.service->stashes().stashDrop(gone); }, message);
    expectPreconditionError([&] { f.service->stashes().stashBranch(QStringLiteral("from-stash"), gone); }, message);
    EXPECT_EQ(f.stashOids(), QStringList{kept});

    f.service->stashes().stashDrop(kept);
    EXPECT_TRUE(f.stashOids().isEmpty());
}

TEST(GitRepositoryServiceStashesTest, BranchFromAStashAndClear)
{
    StashFixture f;
    const QString first = f.stashEdit("on branch\n");
    f.stashEdit("other\n");

    for (const QString &bad : {QStringLiteral("-x"), QStringLiteral("   ")}) {
        try {
            f.service->stashes().stashBranch(bad, first);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
        }
    }
    f.service->stashes().stashBranch(QStringLiteral(" from-stash "), first);
    EXPECT_EQ(f.lastArguments(), (QStringList{QStringLiteral("stash"), QStringLiteral("branch"),
                                              QStringLiteral("from-stash"), QStringLiteral("stash@{1}")}));
    EXPECT_EQ(f.repository.currentBranch(), QStringLiteral("from-stash"));
    EXPECT_EQ(f.repository.readFile(QStringLiteral("a.txt")), "on branch\n");
    EXPECT_EQ(f.stashOids().size(), 1);

    f.service->stashes().stashClear();
    EXPECT_TRUE(f.stashOids().isEmpty());
}
