/*
 * Exercises the remotes service against real local repositories: fetch, pull, editing remotes,
 * checking out pull requests and the check for a parent branch that has moved ahead. Most tests
 * call an operation and then read two things: the transcript of the harness's runner, which shows
 * the exact git arguments or that nothing ran, and the repository itself. Operations that move
 * branches are also checked through the undo journal, by reading the latest record and undoing it.
 * Fetches share one slot in the coordinator, so some tests hold it on one thread and call the
 * service from another.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <future>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

// Arguments of every transcript entry from `from` on whose command is one of `commands`.
QList<QStringList> loggedCommands(const ServiceHarness &harness, const QStringList &commands, size_t from = 0)
{
    QList<QStringList> runs;
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    // `from` is a transcript size read earlier, so only entries added since then are looked at.
    // The empty check has to come first, as first() must not be called on an empty list.
    for (size_t i = from; i < entries.size(); ++i) {
        if (!entries[i].arguments.isEmpty() && commands.contains(entries[i].arguments.first()))
            runs.append(entries[i].arguments);
    }
    return runs;
}

// The returned text is the whole message with its wrapper, so compare it with payloadText(...) and
// not with the bare payload.
QString invalidPayload(const std::function<void()> &operation)
{
    return thrownErrorText(GitError::Kind::invalidBranchName, operation);
}

// The wrapper speaks of a branch name whatever was refused: the payload "Invalid remote URL."
// becomes "Invalid Git branch name: 'Invalid remote URL.'."
QString payloadText(const QString &payload)
{
    return QStringLiteral("Invalid Git branch name: '%1'.").arg(payload);
}

// A clone that has diverged from its origin: it holds one local commit, and the origin holds a
// commit with b.txt that the clone has not pulled yet. The pull tests depend on both.
struct CloneFixture {
    CloneFixture() : cloned(*harness.runner()) { service = harness.open(cloned.clone); }

    // Trimming lets a one-line answer compare equal to a bare object id, and a clean status to an
    // empty string.
    QString git(const QStringList &arguments) const
    {
        return QString::fromUtf8(runGit(cloned.clone, arguments)).trimmed();
    }
    UndoOutcome undo() const { return service->undo().undoLatest(); }
    // value() throws when the journal is empty, so a test that expects a record fails here instead
    // of reading a blank one.
    [[nodiscard]] UndoJournalRecord latest() const
    {
        return service->undo().latestRecord().value();
    }

    // Must stay ahead of cloned: members are initialized in declaration order, and cloned is built
    // with this harness's runner.
    ServiceHarness harness;
    ClonedRepository cloned;
    std::shared_ptr<GitRepositoryService> service;
};

} // namespace

TEST(GitRepositoryServiceRemotesTest, FetchesPutPruneBeforeTheTrimmedRemote)
{
    CloneFixture f;
    f.cloned.origin.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("more"));
    // cloned.origin is a working repository with a remote of its own, so the new commit is pushed
    // on from there for the fetches to find.
    f.cloned.origin.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    f.service->remotes().fetch(false);
    f.service->remotes().fetch(true);
    f.service->remotes().fetchRemote(QStringLiteral("  origin \n"), true);
    f.service->remotes().fetchRemote(QStringLiteral("origin"), false);
    // The list is compared whole, so it fixes the order and number of runs as well as the
    // arguments. The padded "  origin \n" has to reach git as "origin".
    EXPECT_EQ(loggedCommands(f.harness, {QStringLiteral("fetch")}),
              (QList<QStringList>{{QStringLiteral("fetch"), QStringLiteral("--all")},
                                  {QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")},
                                  {QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("origin")},
                                  {QStringLiteral("fetch"), QStringLiteral("origin")}}));
    // Shows that the fetches did their work and not only that they were started: the clone's
    // tracking branch now stands at the new commit.
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("origin/") + f.cloned.branch}),
              f.cloned.origin.headOid());
}

TEST(GitRepositoryServiceRemotesTest, RefusedRemoteNamesNeitherRunNorWaitForTheFetchSlot)
{
    CloneFixture f;
    const size_t before = transcriptSize(f.harness);
    // The slot is held here; a refusal that waited for it would never come back.
    coordinatorOf(*f.service)->withSerializedFetch([&] {
        // The call needs a thread of its own, because this one is holding the slot. launch::async
        // guarantees that; a deferred task would not start until get() and would make wait_for
        // report deferred.
        auto refused = std::async(std::launch::async, [&] {
            int refusals = 0;
            for (const QString &name : {QString(), QStringLiteral(" \n"), QStringLiteral("-upload-pack=x")}) {
                try {
                    f.service->remotes().fetchRemote(name, true);
                } catch (const GitError &error) {
                    // Only the expected kind is counted, so a name that is accepted or fails in
                    // another way leaves the sum below 3.
                    refusals += error.kind() == GitError::Kind::invalidBranchName ? 1 : 0;
                }
            }
            return refusals;
        });
        ASSERT_EQ(refused.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(refused.get(), 3);
    });
    EXPECT_EQ(transcriptSize(f.harness), before);
}

TEST(GitRepositoryServiceRemotesTest, FetchWaitsForTheSlotAndAFailedFetchGivesItBack)
{
    CloneFixture f;
    // Declared outside the lambda on purpose. The destructor of a future from std::async waits for
    // its task, and inside the lambda that would mean waiting for a fetch that itself waits for
    // the slot held there.
    std::future<void> waiting;
    coordinatorOf(*f.service)->withSerializedFetch([&] {
        waiting = std::async(std::launch::async, [&] { f.service->remotes().fetch(false); });
        // Gives the other thread time to start and reach the slot. A fetch that did not wait would
        // be expected to show in the transcript by then.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(loggedCommands(f.harness, {QStringLiteral("fetch")}).isEmpty());
    });
    // The slot is free again, so the fetch can finish; get() also rethrows anything it threw.
    waiting.get();
    EXPECT_EQ(loggedCommands(f.harness, {QStringLiteral("fetch")}).size(), 1);

    try {
        f.service->remotes().fetchRemote(QStringLiteral("nowhere"), false);
        ADD_FAILURE() << "fetch of a missing remote succeeded";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
    // Succeeds only if the failed fetch released the slot. --all contacts the configured remotes,
    // so the missing "nowhere" plays no part in it.
    auto next = std::async(std::launch::async, [&] { f.service->remotes().fetch(true); });
    ASSERT_EQ(next.wait_for(20s), std::future_status::ready);
    EXPECT_NO_THROW(next.get());
}

TEST(GitRepositoryServiceRemotesTest, PullMergesADivergedBranchAndUndoPutsTreeBack)
{
    CloneFixture f;
    // Noted before the pull, since this is the commit that undo has to bring back.
    const QString localTip = f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    f.service->remotes().pull(false);
    EXPECT_EQ(loggedCommands(f.harness, {QStringLiteral("pull")}),
              (QList<QStringList>{{QStringLiteral("pull"), QStringLiteral("--no-rebase")}}));
    // The first parent of a merge commit is the branch that was merged into, so this proves a
    // merge on top of the local commit; a rebase would have put the origin's commit there.
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^1")}), localTip);
    EXPECT_TRUE(QFile::exists(f.cloned.clone + QStringLiteral("/b.txt")));

    const UndoJournalRecord record = f.latest();
    EXPECT_EQ(record.label, QStringLiteral("Pull"));
    // The step records just the checked-out branch, by its full ref name.
    ASSERT_EQ(record.refSnapshots.size(), 1);
    EXPECT_EQ(record.refSnapshots.first().refName, QStringLiteral("refs/heads/") + f.cloned.branch);

    f.undo();
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), localTip);
    // An empty status means that index and files went back together with the branch. Moving the
    // ref alone would leave b.txt behind as a change.
    EXPECT_EQ(f.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    EXPECT_FALSE(QFile::exists(f.cloned.clone + QStringLiteral("/b.txt")));
}

TEST(GitRepositoryServiceRemotesTest, PullWithRebaseReplaysLocalWorkAndUndoes)
{
    CloneFixture f;
    const QString localTip = f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    f.service->remotes().pull(true);
    EXPECT_EQ(loggedCommands(f.harness, {QStringLiteral("pull")}),
              (QList<QStringList>{{QStringLiteral("pull"), QStringLiteral("--rebase")}}));
    // The parent of HEAD is the origin's tip, so the one local commit was replayed on top of it
    // and no merge was made.
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^")}), f.cloned.origin.headOid());
    EXPECT_EQ(f.latest().label, QStringLiteral("Pull (Rebase)"));

    f.undo();
    // The replayed commit has a new id, so getting localTip back means the original commit is
    // restored and not a copy of it.
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), localTip);
    EXPECT_EQ(f.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
}

TEST(GitRepositoryServiceRemotesTest, FailedPullOnADetachedHeadRethrowsAndFreesBothSlots)
{
    CloneFixture f;
    // A detached HEAD has no upstream branch to pull from, which makes git fail before it changes
    // anything.
    f.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    try {
        f.service->remotes().pull(true);
        ADD_FAILURE() << "pull on a detached HEAD succeeded";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
    // git changed nothing, so the engine keeps no partial step.
    EXPECT_FALSE(f.service->undo().latestRecord().has_value());
    // A pull takes the mutation slot as well as the fetch slot. This checks the first, and the
    // fetch below can finish only if the second is free.
    EXPECT_FALSE(coordinatorOf(*f.service)->isMutationActive());
    auto fetch = std::async(std::launch::async, [&] { f.service->remotes().fetch(false); });
    EXPECT_EQ(fetch.wait_for(20s), std::future_status::ready);
}

TEST(GitRepositoryServiceRemotesTest, RemoteEditsTrimAsEachOperationSays)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());

    service->remotes().addRemote(QStringLiteral("  upstream "), QStringLiteral("/srv/one.git\n"));
    EXPECT_EQ(repository.gitText({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("upstream")}),
              QStringLiteral("/srv/one.git"));
    // setRemoteURL trims the URL and renameRemote the new name; addRemote above trims both of its
    // values.
    service->remotes().setRemoteURL(QStringLiteral("upstream"), QStringLiteral(" /srv/two.git "));
    service->remotes().renameRemote(QStringLiteral("upstream"), QStringLiteral(" mirror\n"));
    EXPECT_EQ(repository.gitText({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("mirror")}),
              QStringLiteral("/srv/two.git"));
    // Only the URL is trimmed: the padded name reaches git, which knows no such remote.
    try {
        service->remotes().setRemoteURL(QStringLiteral(" mirror "), QStringLiteral("/srv/three.git"));
        ADD_FAILURE() << "padded name accepted by git";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
    service->remotes().removeRemote(QStringLiteral("mirror"));
    EXPECT_EQ(repository.gitText({QStringLiteral("remote")}), QString());
    // Only the service's own runs appear here; the get-url calls made through the test repository
    // do not go through this transcript. The failed set-url is logged too, with the padding still
    // in its name.
    EXPECT_EQ(loggedCommands(harness, {QStringLiteral("remote")}),
              (QList<QStringList>{
                  {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("upstream"), QStringLiteral("/srv/one.git")},
                  {QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("upstream"),
                   QStringLiteral("/srv/two.git")},
                  {QStringLiteral("remote"), QStringLiteral("rename"), QStringLiteral("upstream"), QStringLiteral("mirror")},
                  {QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral(" mirror "),
                   QStringLiteral("/srv/three.git")},
                  {QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("mirror")}}));
}

TEST(GitRepositoryServiceRemotesTest, UnusableRemoteValuesStartNoProcess)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const auto service = harness.open(repository.path());
    // Read after the service has opened, so that git runs made while opening do not count.
    const size_t before = transcriptSize(harness);
    // addRemote has one message for both values, so it does not tell whether the name or the URL
    // was refused.
    const QString nameOrURL = payloadText(QStringLiteral("Invalid remote name or URL."));
    EXPECT_EQ(invalidPayload([&] { service->remotes().addRemote(QStringLiteral("upstream"), QString()); }), nameOrURL);
    // Trimming comes before the check: " -x" begins with a space but is refused for the dash,
    // which git would read as the start of an option.
    EXPECT_EQ(
        invalidPayload([&] { service->remotes().addRemote(QStringLiteral(" -x"), QStringLiteral("/srv/a.git")); }),
        nameOrURL);
    // Here the name is the bad value, yet the message speaks of the URL: setRemoteURL uses one
    // text for both.
    EXPECT_EQ(
        invalidPayload([&] { service->remotes().setRemoteURL(QStringLiteral("-x"), QStringLiteral("/srv/a.git")); }),
        payloadText(QStringLiteral("Invalid remote URL.")));
    EXPECT_EQ(invalidPayload(
                  [&] { service->remotes().setRemoteURL(QStringLiteral("origin"), QStringLiteral(" --upload-pack")); }),
              payloadText(QStringLiteral("Invalid remote URL.")));
    EXPECT_EQ(invalidPayload([&] { service->remotes().renameRemote(QStringLiteral("origin"), QStringLiteral("  ")); }),
              payloadText(QStringLiteral("Invalid remote name.")));
    // The old name is checked as well as the new one.
    EXPECT_EQ(invalidPayload([&] { service->remotes().renameRemote(QString(), QStringLiteral("next")); }),
              payloadText(QStringLiteral("Invalid remote name.")));
    // removeRemote differs from the others: an unusable name makes it return quietly, with no
    // error and no git run.
    EXPECT_NO_THROW(service->remotes().removeRemote(QString()));
    EXPECT_NO_THROW(service->remotes().removeRemote(QStringLiteral("-origin")));
    EXPECT_EQ(transcriptSize(harness), before);
}

TEST(GitRepositoryServiceRemotesTest, PullRequestHeadsAreFetchedPerProviderAndUndoSwitchesBack)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString main = repository.currentBranch();
    TestRepository bare = repository.addBareRemote(QStringLiteral("origin"));
    repository.createBranch(QStringLiteral("work"));
    repository.checkout(QStringLiteral("work"));
    const QString head = repository.commitFile(QStringLiteral("w.txt"), "w\n", QStringLiteral("request"));
    // Puts the commit into the bare remote, so that update-ref can later point request refs at it.
    // The local branch is then deleted, which leaves the request's commit on no local branch.
    repository.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("work")});
    repository.checkout(main);
    repository.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("work")});
    const auto service = harness.open(repository.path());

    // One request as a provider publishes it: remoteRef is the ref created in the bare remote,
    // fetched is what the service must ask git for, and local is the branch it must create.
    struct Case {
        HostingProviderKind provider;
        qint64 number;
        QString sourceBranch;
        QString remoteRef; // made in the bare remote
        QString fetched;
        QString local;
    };
    // GitHub and Forgejo requests are found by number under pull/ and become pr/42 and pr/43;
    // GitLab uses merge-requests/ and mr/7. For Bitbucket the number only names the local branch
    // pr/5, and the source branch is what gets fetched.
    const QList<Case> cases{
        {HostingProviderKind::github, 42, {}, QStringLiteral("refs/pull/42/head"), QStringLiteral("pull/42/head"),
         QStringLiteral("pr/42")},
        {HostingProviderKind::forgejo, 43, {}, QStringLiteral("refs/pull/43/head"), QStringLiteral("pull/43/head"),
         QStringLiteral("pr/43")},
        {HostingProviderKind::gitlab, 7, {}, QStringLiteral("refs/merge-requests/7/head"),
         QStringLiteral("merge-requests/7/head"), QStringLiteral("mr/7")},
        {HostingProviderKind::bitbucket, 5, QStringLiteral("feature/login"), QStringLiteral("refs/heads/feature/login"),
         QStringLiteral("refs/heads/feature/login"), QStringLiteral("pr/5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.local.toStdString());
        bare.git({QStringLiteral("update-ref"), c.remoteRef, head});
        PullRequestItem item;
        item.number = c.number;
        item.provider = c.provider;
        item.sourceBranch = c.sourceBranch;
        // Taken anew in each round, so the log check sees only this request's commands.
        const size_t from = transcriptSize(harness);
        service->remotes().checkoutPullRequest(item, QStringLiteral(" origin "));
        // The switch must follow its fetch directly, because FETCH_HEAD names whatever was fetched
        // last. The padded " origin " must arrive trimmed.
        EXPECT_EQ(loggedCommands(harness, {QStringLiteral("fetch"), QStringLiteral("switch")}, from),
                  (QList<QStringList>{{QStringLiteral("fetch"), QStringLiteral("origin"), c.fetched},
                                      {QStringLiteral("switch"), QStringLiteral("-C"), c.local,
                                       QStringLiteral("FETCH_HEAD")}}));
        EXPECT_EQ(repository.currentBranch(), c.local);
        EXPECT_EQ(repository.headOid(), head);
        const UndoJournalRecord record = service->undo().latestRecord().value();
        // The label says PR for each provider, also for GitLab, whose branch is mr/7.
        EXPECT_EQ(record.label, QStringLiteral("Checkout PR #") + QString::number(c.number));
        ASSERT_EQ(record.refSnapshots.size(), 1);
        EXPECT_EQ(record.refSnapshots.first().refName, QStringLiteral("refs/heads/") + c.local);

        // Undo returns to main and removes the branch that the checkout made, so the next round
        // starts from the same state.
        service->undo().undoLatest();
        EXPECT_EQ(repository.currentBranch(), main);
        // With --verify -q, rev-parse exits with 1 and prints nothing when the ref does not exist.
        // That is the wanted outcome, hence the call that tolerates failure.
        EXPECT_EQ(repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                 QStringLiteral("-q"), QStringLiteral("refs/heads/") + c.local})
                      .exitCode,
                  1);
    }
}

TEST(GitRepositoryServiceRemotesTest, TakingARequestAgainMovesItsBranch)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    const QString first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository bare = repository.addBareRemote(QStringLiteral("origin"));
    const QString second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
    // Pushes both commits, so the bare remote can point the request first at one and then at the
    // other.
    repository.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    const auto service = harness.open(repository.path());
    // No provider is set; the default one uses pull/9/head and pr/9, as GitHub does.
    PullRequestItem item;
    item.number = 9;
    bare.git({QStringLiteral("update-ref"), QStringLiteral("refs/pull/9/head"), first});
    service->remotes().checkoutPullRequest(item, QStringLiteral("origin"));
    EXPECT_EQ(repository.headOid(), first);
    bare.git({QStringLiteral("update-ref"), QStringLiteral("refs/pull/9/head"), second});
    // pr/9 exists and is checked out by now. switch -C resets a branch that is already there,
    // where -c would refuse it.
    service->remotes().checkoutPullRequest(item, QStringLiteral("origin"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("pr/9"));
    EXPECT_EQ(repository.headOid(), second);
}

TEST(GitRepositoryServiceRemotesTest, UnfetchableRequestsAreRefusedBeforeAnyRun)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    const size_t before = transcriptSize(harness);
    PullRequestItem item;
    item.number = 5;
    item.provider = HostingProviderKind::bitbucket;
    // Each source would mean something else to git fetch or name no branch: nothing at all, an
    // option, a source:destination pair, a range and a pattern.
    for (const QString &source : {QString(), QStringLiteral("-x"), QStringLiteral("a:b"), QStringLiteral("a..b"),
                                  QStringLiteral("feat*")}) {
        item.sourceBranch = source;
        EXPECT_EQ(invalidPayload([&] { service->remotes().checkoutPullRequest(item, QStringLiteral("origin")); }),
                  payloadText(QStringLiteral("Pull request #5 has no fetchable source branch.")))
            << source.toStdString();
    }
    // sourceBranch still holds "feat*" from the last round. GitHub requests are fetched by number,
    // so the error here is about the remote.
    item.provider = HostingProviderKind::github;
    EXPECT_EQ(invalidPayload([&] { service->remotes().checkoutPullRequest(item, QStringLiteral("-origin")); }),
              payloadText(QStringLiteral("Invalid remote: '-origin'.")));
    EXPECT_EQ(transcriptSize(harness), before);
    // A refused request must not leave an undo step for something that never happened.
    EXPECT_FALSE(service->undo().latestRecord().has_value());
}

namespace {

// Sets only the name and the two flags and leaves the rest of BranchInfo at its defaults, so a
// test can describe a branch list that differs from what the repository holds.
BranchInfo branch(const QString &name, bool isCurrent = false, bool isRemote = false)
{
    BranchInfo info;
    info.name = name;
    info.isCurrent = isCurrent;
    info.isRemote = isRemote;
    return info;
}

} // namespace

TEST(GitRepositoryServiceRemotesTest, ParentBranchSyncFindsTheFirstLocalCandidate)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "base\n", QStringLiteral("base"));
    // The name of the first branch depends on the git configuration, and this check looks for
    // parents by name, so it is fixed here.
    repository.git({QStringLiteral("branch"), QStringLiteral("-M"), QStringLiteral("main")});
    // feature and develop both stay at the base commit while main gains two. That makes feature 2
    // commits behind main and 0 behind develop.
    repository.createBranch(QStringLiteral("feature"));
    repository.createBranch(QStringLiteral("develop"));
    repository.commitFile(QStringLiteral("m.txt"), "m\n", QStringLiteral("main one"));
    repository.commitFile(QStringLiteral("m.txt"), "mm\n", QStringLiteral("main two"));
    repository.checkout(QStringLiteral("feature"));
    const auto service = harness.open(repository.path());

    using Info = ParentBranchSyncInfo;
    // Marked as current, because the check takes the current branch from the list it is given.
    const BranchInfo feature = branch(QStringLiteral("feature"), true);
    // The order of the list does not decide: master is listed first, but main is chosen. Trying
    // master would have failed, as the repository has no such branch.
    EXPECT_EQ(service->remotes().checkParentBranchSync(
                  {feature, branch(QStringLiteral("master")), branch(QStringLiteral("main"))}),
              (Info{QStringLiteral("feature"), QStringLiteral("main"), 2, false}));
    // develop exists and comes first, but holds nothing new.
    EXPECT_EQ(service->remotes().checkParentBranchSync(
                  {feature, branch(QStringLiteral("main")), branch(QStringLiteral("develop"))}),
              std::nullopt);
    // A remote branch does not count as a parent, even when its name ends in main.
    EXPECT_EQ(service->remotes().checkParentBranchSync({feature, branch(QStringLiteral("origin/main"), false, true)}),
              std::nullopt);
    EXPECT_EQ(service->remotes().checkParentBranchSync(
                  {branch(QStringLiteral("main"), true), branch(QStringLiteral("develop"))}),
              std::nullopt);
    // No entry is marked as current, so there is no branch to check.
    EXPECT_EQ(
        service->remotes().checkParentBranchSync({branch(QStringLiteral("feature")), branch(QStringLiteral("main"))}),
        std::nullopt);
    EXPECT_EQ(service->remotes().checkParentBranchSync({}), std::nullopt);

    // feature and main now each add m.txt with different content, which cannot be merged cleanly.
    // The count stays at 2, since a commit on feature does not change what it lacks from main.
    repository.commitFile(QStringLiteral("m.txt"), "feature\n", QStringLiteral("clash"));
    EXPECT_EQ(service->remotes().checkParentBranchSync({feature, branch(QStringLiteral("main"))}),
              (Info{QStringLiteral("feature"), QStringLiteral("main"), 2, true}));
}

TEST(GitRepositoryServiceRemotesTest, ParentBranchSyncCountsTheBranchNotATagOfItsName)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "base\n", QStringLiteral("base"));
    repository.git({QStringLiteral("branch"), QStringLiteral("-M"), QStringLiteral("main")});
    repository.createBranch(QStringLiteral("feature"));
    // A tag named like the branch, at the commit the feature already has: git reads "main" as the tag.
    repository.git({QStringLiteral("tag"), QStringLiteral("main")});
    repository.commitFile(QStringLiteral("m.txt"), "m\n", QStringLiteral("main one"));
    repository.checkout(QStringLiteral("feature"));
    const auto service = harness.open(repository.path());

    // The count of 1 shows that the branch was used. Read as the tag, "main" would hold nothing
    // that feature lacks, and the result would be empty.
    EXPECT_EQ(service->remotes().checkParentBranchSync({branch(QStringLiteral("feature"), true), branch(QStringLiteral("main"))}),
              (ParentBranchSyncInfo{QStringLiteral("feature"), QStringLiteral("main"), 1, false}));
}

TEST(GitRepositoryServiceRemotesTest, ParentBranchSyncKeepsTheCountWhenTheForecastFails)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repository.git({QStringLiteral("branch"), QStringLiteral("-M"), QStringLiteral("feature")});
    // An unrelated main: merge-tree refuses it with an exit code other than 0 and 1.
    repository.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--orphan"), QStringLiteral("main")});
    repository.commitFile(QStringLiteral("o.txt"), "o\n", QStringLiteral("orphan"));
    repository.checkout(QStringLiteral("feature"));
    const auto service = harness.open(repository.path());
    const auto info = service->remotes().checkParentBranchSync(
        {branch(QStringLiteral("feature"), true), branch(QStringLiteral("main"))});
    ASSERT_TRUE(info.has_value());
    // The histories share nothing, so main's single commit is the one that feature lacks.
    EXPECT_EQ(info->behindCount, 1);
    // A failed forecast leaves this empty, meaning unknown. It must not turn into false, which
    // would promise a merge without conflicts.
    EXPECT_EQ(info->hasConflicts, std::nullopt);

    // On a detached HEAD no branch in the real list is current, so there is nothing to compare
    // with a parent.
    repository.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    EXPECT_EQ(service->remotes().checkParentBranchSync(service->branches().listBranches()), std::nullopt);
}

// The optional has three states, and equality has to keep them apart: empty for unknown, false for
// no conflicts and true for conflicts.
TEST(ParentBranchSyncInfoTest, AnUnknownForecastDiffersFromNoConflicts)
{
    const ParentBranchSyncInfo unknown{QStringLiteral("topic"), QStringLiteral("main"), 2, std::nullopt};
    ParentBranchSyncInfo clean = unknown;
    clean.hasConflicts = false;
    EXPECT_NE(unknown, clean);
}

TEST(GitRepositoryServiceRemotesTest, ParentBranchSyncReportsACountGitCannotMake)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repository.git({QStringLiteral("branch"), QStringLiteral("-M"), QStringLiteral("feature")});
    const auto service = harness.open(repository.path());
    // A branch list that names a parent the repository no longer has.
    EXPECT_THROW((void)service->remotes().checkParentBranchSync(
                     {branch(QStringLiteral("feature"), true), branch(QStringLiteral("main"))}),
                 GitError);
}

TEST(GitRepositoryServiceRemotesTest, AProgressReaderMakesFetchesAndPullsReportProgress)
{
    CloneFixture f;
    // The callback does nothing, as being passed at all is what adds --progress. Git leaves
    // progress out when its error output is not a terminal, so it has to be asked for.
    const auto progress = [](const QString &) {};
    f.service->remotes().fetch(true, {}, progress);
    f.service->remotes().fetchRemote(QStringLiteral("origin"), false, {}, progress);
    f.service->remotes().pull(false, {}, progress);
    // --progress comes right after the subcommand, ahead of the other options and the remote name.
    EXPECT_EQ(
        loggedCommands(f.harness, {QStringLiteral("fetch"), QStringLiteral("pull")}),
        (QList<QStringList>{
            {QStringLiteral("fetch"), QStringLiteral("--progress"), QStringLiteral("--all"), QStringLiteral("--prune")},
            {QStringLiteral("fetch"), QStringLiteral("--progress"), QStringLiteral("origin")},
            {QStringLiteral("pull"), QStringLiteral("--progress"), QStringLiteral("--no-rebase")}}));
}
