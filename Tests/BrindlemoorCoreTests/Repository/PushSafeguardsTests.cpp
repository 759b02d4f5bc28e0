/*
 * Checks the questions asked before history is rewritten or pushed: whether a commit is on a
 * remote, how many commits after a base are, and whether HEAD is detached. The tests run real git
 * on temporary repositories, with a fixture that publishes part of a short history. Runners with a
 * substituted git program then show that option-like input starts no process and that a failed run
 * yields a plain false.
 */
#include "Repository/PushSafeguards.h"

#include "Git/GitTranscript.h"
#include "ServiceTestSupport.h"
#include "Support/MarkerPrograms.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Each call gets its own transcript store, so runners made here share no log.
std::shared_ptr<const GitRunner> makeTestRunner(const GitRunnerConfiguration &configuration = {})
{
    return std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500), configuration);
}

RepositoryContext contextOf(const TestRepository &repository, const GitRunner &runner)
{
    return RepositoryContext::resolve(repository.path(), runner);
}

// A linear history of four commits, split by the moment the remote is added: base and published
// reach it, the two later ones stay local.
struct PublishedFixture {
    PublishedFixture()
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        base = repository.headOid();
        published = repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("published"));
        // Must come after the second commit and before the third, or the expected counts below
        // change.
        remote = std::make_unique<TestRepository>(repository.addBareRemote());
        repository.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("local one"));
        local = repository.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("local two"));
    }

    // The context is resolved with the fixture's working runner even when another is passed, so a
    // substitute sees just the calls made by PushSafeguards itself.
    [[nodiscard]] PushSafeguards safeguards(const std::shared_ptr<const GitRunner> &with = {}) const
    {
        return PushSafeguards(contextOf(repository, *runner), with ? with : runner);
    }

    std::shared_ptr<const GitRunner> runner = makeTestRunner();
    TestRepository repository = TestRepository::init();
    std::unique_ptr<TestRepository> remote;
    QString base;
    QString published;
    QString local;
};

} // namespace

TEST(PushSafeguardsTest, TellsWhichCommitsARemoteAlreadyHas)
{
    PublishedFixture f;
    const PushSafeguards safeguards = f.safeguards();
    EXPECT_TRUE(safeguards.isCommitPublished(f.published));
    EXPECT_FALSE(safeguards.isCommitPublished(f.local));
    // HEAD is the same commit as f.local here; a name that resolves to nothing also counts as
    // unpublished.
    EXPECT_FALSE(safeguards.isCommitPublished(QStringLiteral("HEAD")));
    EXPECT_FALSE(safeguards.isCommitPublished(QStringLiteral("no-such-commit")));

    // base..HEAD holds three commits, of which one is on the remote.
    EXPECT_EQ(safeguards.publishedCommitCount(f.base), 1);
    // Two commits follow this one, but neither is on the remote, so the count is 0 rather than 2.
    EXPECT_EQ(safeguards.publishedCommitCount(f.published), 0);
    EXPECT_EQ(safeguards.publishedCommitCount(QStringLiteral("HEAD")), 0);
    EXPECT_EQ(safeguards.publishedCommitCount(QStringLiteral("no-such-revision")), 0);

    // After the push all three commits after base are on the remote. The same safeguards object
    // must give the new answer, so it may not hold on to the earlier one.
    f.repository.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    f.repository.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
    EXPECT_TRUE(safeguards.isCommitPublished(QStringLiteral("HEAD")));
    EXPECT_EQ(safeguards.publishedCommitCount(f.base), 3);

    // The repository service asks the same questions of its own repository.
    ServiceHarness harness;
    const auto service = harness.open(f.repository.path());
    EXPECT_TRUE(service->safeguards().isCommitPublished(f.published));
    EXPECT_EQ(service->safeguards().publishedCommitCount(f.base), 3);
    EXPECT_FALSE(service->safeguards().isDetachedHead());
}

TEST(PushSafeguardsTest, OptionLikeRevisionsRunNothing)
{
    PublishedFixture f;
    const MarkerPrograms programs;
    // The marker program takes the place of git, so a started process would show in
    // programs.ran(). A zero or false alone would not prove that, as a failed git run gives the
    // same answers.
    const PushSafeguards recording =
        f.safeguards(makeTestRunner({programs.program(QStringLiteral("git")), {}, {}, {}}));
    EXPECT_EQ(recording.publishedCommitCount(QStringLiteral("--all")), 0);
    EXPECT_EQ(recording.publishedCommitCount(QString()), 0);
    EXPECT_FALSE(recording.isCommitPublished(QStringLiteral("-x")));
    EXPECT_FALSE(programs.ran());
}

TEST(PushSafeguardsTest, DetachedHeadIsACommitWithoutABranch)
{
    const std::shared_ptr<const GitRunner> runner = makeTestRunner();
    TestRepository repository = TestRepository::init();
    // The repository has no commit yet, so HEAD names an unborn branch, which is not a detached
    // HEAD. The same object is asked again after each change.
    const PushSafeguards fresh(contextOf(repository, *runner), runner);
    EXPECT_FALSE(fresh.isDetachedHead());

    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    EXPECT_FALSE(fresh.isDetachedHead());
    repository.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    EXPECT_TRUE(fresh.isDetachedHead());

    // A failed run is no answer, a cancellation is passed on.
    const PushSafeguards broken(contextOf(repository, *runner), makeTestRunner({QStringLiteral("/nonexistent/git"), {}, {}, {}}));
    EXPECT_FALSE(broken.isDetachedHead());
    CancellationSource source;
    // Cancelled before the call, so the exception does not depend on timing.
    source.cancel();
    EXPECT_THROW((void)fresh.isDetachedHead(source.token()), CancelledError);
}
