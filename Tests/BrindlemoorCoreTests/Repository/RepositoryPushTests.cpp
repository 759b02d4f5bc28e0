/*
 * Runs the push side of a repository service against real git repositories: a clone, the bare
 * repository behind it and a second working copy that plays another person. A test shapes the
 * clone with git commands of its own, calls the service, then compares the push commands recorded
 * in the runner's transcript and often the refs in the bare repository. The fixture's own commands
 * stay out of that transcript, so setup pushes do not disturb the expected lists. Much of the
 * weight lies on leased force pushes, where the service must name the remote branch and its
 * expected commit, or refuse before git pushes.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using ForceMode = PushForceMode;

// Picks the recorded commands whose first argument is "push", in the order they ran, and leaves
// pulls and lookups aside. An empty result therefore means that no push was started, not that git
// was never run. The offset counts transcript entries, not pushes.
QList<QStringList> pushRuns(const ServiceHarness &harness, size_t from = 0)
{
    QList<QStringList> runs;
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    for (size_t i = from; i < entries.size(); ++i) {
        // The empty check has to come first, because first() must not be called on an empty list.
        if (!entries[i].arguments.isEmpty() && entries[i].arguments.first() == QLatin1String("push"))
            runs.append(entries[i].arguments);
    }
    return runs;
}

// A pushed branch goes by its full ref, so a tag of its name is not a second match.
QString full(const QString &branch)
{
    return QStringLiteral("refs/heads/") + branch;
}

// An empty oid leaves the argument ending in its colon, as in
// "--force-with-lease=refs/heads/release:", which git reads as "this branch must not exist on the
// remote yet". With the expected commit spelled out like this, git ignores --force-if-includes, so
// the check that the local branch once held the remote's work has to be made by the service before
// the push.
QStringList lease(const QString &branch, const QString &oid)
{
    return {QStringLiteral("--force-with-lease=refs/heads/") + branch + QLatin1Char(':') + oid,
            QStringLiteral("--force-if-includes")};
}

// With no branch and no commit named, git takes the expected commits from its remote-tracking
// refs, for whichever branches the push happens to cover.
const QStringList plainLease{QStringLiteral("--force-with-lease"), QStringLiteral("--force-if-includes")};

// A clone one commit ahead of and one behind origin; its main tracks origin's.
struct DivergedFixture {
    DivergedFixture() : cloned(*harness.runner()) { service = harness.open(cloned.clone); }

    // Runs beside the service's recorded runner, so nothing done here appears in pushRuns(). The
    // output is trimmed, which lets an oid be compared without its line break.
    QString git(const QStringList &arguments) const
    {
        return QString::fromUtf8(runGit(cloned.clone, arguments)).trimmed();
    }
    // Asks the bare repository itself rather than the clone's origin/ ref, so the answer is right
    // even while the clone has not fetched.
    [[nodiscard]] QString remoteTip(const QString &branch) const
    {
        return cloned.bare.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/") + branch});
    }

    // Members are built in the order they are declared, so the harness must stay above the clone,
    // whose construction needs its runner. The service comes last and is opened in the constructor
    // body, once the clone exists; it is also the first to be destroyed.
    ServiceHarness harness;
    ClonedRepository cloned;
    std::shared_ptr<GitRepositoryService> service;
};

// Hands back the message so a test can compare its full wording. The kind is fixed to
// operationFailed, the one the lease refusals carry; malformed names are reported as
// invalidBranchName instead and are tested separately.
QString pushFailure(const std::function<void()> &operation)
{
    return thrownErrorText(GitError::Kind::operationFailed, operation);
}

} // namespace

TEST(GitRepositoryServicePushTest, ForceModesKeepTheirOrderRawValuesAndTitles)
{
    // List equality covers the order as well as the members, so adding or moving a mode has to be
    // a deliberate change here too.
    EXPECT_EQ(allPushForceModes(),
              (QList<ForceMode>{ForceMode::none, ForceMode::forceWithLease, ForceMode::force}));
    QSet<ForceMode> seen;
    for (const ForceMode mode : allPushForceModes()) {
        EXPECT_EQ(pushForceModeFromRawValue(rawValue(mode)), mode);
        seen.insert(mode);
    }
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(title(ForceMode::none), QStringLiteral("Normal Push"));
    EXPECT_EQ(title(ForceMode::forceWithLease),
              QStringLiteral("Force with Lease (--force-with-lease)"));
    EXPECT_EQ(title(ForceMode::force), QStringLiteral("Force Overwrite (--force)"));
    EXPECT_EQ(rawValue(ForceMode::forceWithLease), QStringLiteral("forceWithLease"));
    // Text that matches no raw value, here a wrongly capitalised one, and a null string both give
    // no mode at all. Neither falls back to a normal push or to a forced one.
    EXPECT_EQ(pushForceModeFromRawValue(QStringLiteral("Force")), std::nullopt);
    EXPECT_EQ(pushForceModeFromRawValue(QString()), std::nullopt);
}

// The fixture's clone lacks one commit that origin has, and its local branch has never held it.
// The refusal must come from the service, with the same message through three entry points: the
// named branch, the current branch and an explicit refspec.
TEST(GitRepositoryServicePushTest, LeaseRefusesToOverwriteWorkTheLocalBranchNeverHad)
{
    DivergedFixture f;
    const QString branch = f.cloned.branch;
    const QString remoteTip = f.remoteTip(branch);
    // %1 is the branch and %2 the first seven characters of the remote tip. Passing both to one
    // arg() call replaces them in a single pass, so a percent sign inside a branch name is not
    // expanded again.
    const QString expected =
        QStringLiteral("'origin/%1' contains commits (%2) that are not in your local branch '%1'. Someone else may "
                       "have pushed. Pull or rebase onto 'origin/%1' and review their changes before force pushing, "
                       "or their work would be overwritten.")
            .arg(branch, remoteTip.left(7));
    EXPECT_EQ(
        pushFailure([&] { f.service->pushes().pushBranch(branch, QStringLiteral("origin"), std::nullopt, true); }),
        expected);
    EXPECT_EQ(pushFailure([&] { f.service->pushes().push(true); }), expected);
    EXPECT_EQ(pushFailure([&] {
                  f.service->pushes().push(QStringLiteral("origin"), branch + QLatin1Char(':') + branch,
                                           ForceMode::forceWithLease, false, false);
              }),
              expected);
    // A refusal has to leave nothing behind: no push was started, the remote tip has not moved,
    // and the coordinator no longer counts a mutation as running.
    EXPECT_TRUE(pushRuns(f.harness).isEmpty());
    EXPECT_EQ(f.remoteTip(branch), remoteTip);
    EXPECT_FALSE(coordinatorOf(*f.service)->isMutationActive());
}

TEST(GitRepositoryServicePushTest, LeaseNamesTheRemoteBranchOnceItsWorkIsIntegrated)
{
    DivergedFixture f;
    const QString branch = f.cloned.branch;
    const QString remoteTip = f.remoteTip(branch);
    // Rebased onto the remote, then rewritten again: the remote tip now lives only in the reflog.
    f.git({QStringLiteral("rebase"), QStringLiteral("--quiet"), QStringLiteral("origin/") + branch});
    // After the rebase HEAD is the local commit, HEAD~1 the remote's commit and HEAD~2 their
    // common base. Going back two and committing afresh gives a branch that does not contain the
    // remote tip, although its reflog still does. That is enough for the lease to be granted,
    // because the work was once integrated here.
    f.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), QStringLiteral("HEAD~2")});
    f.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
           QStringLiteral("rewritten")});
    // The lease pairs the full ref on the remote with the commit expected there. The push that
    // follows must carry this same pair in its first option.
    EXPECT_EQ(
        f.service->pushes().resolvePushLease(QStringLiteral("refs/heads/") + branch, QStringLiteral("origin"), branch),
        (PushLease{QStringLiteral("refs/heads/") + branch, remoteTip}));

    f.service->pushes().pushBranch(branch, QStringLiteral("origin"), std::nullopt, true);
    EXPECT_EQ(pushRuns(f.harness),
              (QList<QStringList>{QStringList{QStringLiteral("push")} + lease(branch, remoteTip) +
                                  QStringList{QStringLiteral("origin"), full(branch) + QLatin1Char(':') + full(branch)}}));
    EXPECT_EQ(f.remoteTip(branch), f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
}

// A refspec with an empty source deletes its destination, so there is no local branch whose
// history could be checked. The local branch of the same name is made to differ on purpose: if it
// were consulted, the delete would be judged by unrelated work.
TEST(GitRepositoryServicePushTest, ADeleteRefspecIsLeasedOnTheRemoteBranchNotALocalOne)
{
    DivergedFixture f;
    TestRepository &origin = f.cloned.origin;
    origin.createBranch(QStringLiteral("feature"));
    origin.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("feature")});
    f.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
    // Taken right after the fetch, so the bare repository and the clone's origin/feature agree on
    // this commit. It is the value the first delete must be leased on.
    const QString seen = f.remoteTip(QStringLiteral("feature"));
    // A local branch of the same name that never held the remote branch's work.
    f.git({QStringLiteral("branch"), QStringLiteral("feature")});
    const QString local = f.git({QStringLiteral("rev-parse"), QStringLiteral("feature")});

    // Someone pushes to the branch after this repository last fetched it: the delete is refused.
    origin.checkout(QStringLiteral("feature"));
    origin.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("theirs"));
    origin.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("feature")});
    const QString theirs = f.remoteTip(QStringLiteral("feature"));
    // Shared by both attempts, so what differs between them is the fetch in between and not the
    // call.
    const auto deleteFeature = [&] {
        f.service->pushes().push(QStringLiteral("origin"), QStringLiteral(":feature"), ForceMode::forceWithLease, false,
                                 false);
    };
    // Unlike the refusals for missing work, this one comes from git: the clone still expects the
    // commit it saw last while the remote has moved on. The attempt is therefore in the transcript
    // and is compared at the end of the test.
    EXPECT_THROW(deleteFeature(), GitError);
    EXPECT_EQ(f.remoteTip(QStringLiteral("feature")), theirs);

    // Once their work has been seen, the delete goes through; the local branch stays as it was.
    f.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
    deleteFeature();
    // rev-parse --verify ends with a non-zero exit code when the ref does not exist, which here
    // proves that the branch is gone from the remote.
    EXPECT_NE(f.cloned.bare.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                QStringLiteral("-q"), QStringLiteral("refs/heads/feature")})
                  .exitCode,
              0);
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}), local);
    // A delete keeps the refspec it was given, without the expansion to refs/heads/ that a branch
    // push gets. The two runs differ in their leased commit alone.
    const QStringList target{QStringLiteral("origin"), QStringLiteral(":feature")};
    EXPECT_EQ(pushRuns(f.harness),
              (QList<QStringList>{QStringList{QStringLiteral("push")} + lease(QStringLiteral("feature"), seen) + target,
                                  QStringList{QStringLiteral("push")} + lease(QStringLiteral("feature"), theirs) +
                                      target}));
}

TEST(GitRepositoryServicePushTest, BranchesTheRemoteLacksLeaseOnAbsence)
{
    DivergedFixture f;
    f.git({QStringLiteral("branch"), QStringLiteral("feature")});
    // Blanks around the remote name are dropped, and an empty target name means the branch keeps
    // its own name on the remote.
    f.service->pushes().pushBranch(QStringLiteral("feature"), QStringLiteral(" origin "), QString(), true);
    // The lease follows the name on the remote. Pushing feature to release leases release, which
    // does not exist there yet, so its expected commit is empty.
    f.service->pushes().pushBranch(QStringLiteral("feature"), QStringLiteral("origin"), QStringLiteral("release"),
                                   true);
    // The same push without force carries no lease options. The branch already holds this commit
    // by now, so git has nothing to update and the command alone is of interest.
    f.service->pushes().pushBranch(QStringLiteral("feature"), QStringLiteral("origin"), QStringLiteral("release"),
                                   false);
    EXPECT_EQ(pushRuns(f.harness),
              (QList<QStringList>{
                  QStringList{QStringLiteral("push")} + lease(QStringLiteral("feature"), QString()) +
                      QStringList{QStringLiteral("origin"), QStringLiteral("refs/heads/feature:refs/heads/feature")},
                  QStringList{QStringLiteral("push")} + lease(QStringLiteral("release"), QString()) +
                      QStringList{QStringLiteral("origin"), QStringLiteral("refs/heads/feature:refs/heads/release")},
                  {QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("refs/heads/feature:refs/heads/release")}}));
    EXPECT_EQ(f.remoteTip(QStringLiteral("release")), f.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}));
}

// The clone is first rebased onto origin, because the unforced pushes below would otherwise be
// rejected as not fast-forward.
TEST(GitRepositoryServicePushTest, GeneralPushOrdersItsArguments)
{
    DivergedFixture f;
    f.git({QStringLiteral("pull"), QStringLiteral("--quiet"), QStringLiteral("--rebase")});
    f.git({QStringLiteral("tag"), QStringLiteral("v1")});
    f.service->pushes().push(false);
    // A refspec without a remote is dropped: git would take the first plain argument for the
    // remote, so the command falls back to a bare push.
    f.service->pushes().push(std::nullopt, f.cloned.branch, ForceMode::none, false, false);
    // The first flag adds --tags and the second --set-upstream, both after the force option and
    // before the remote.
    f.service->pushes().push(QStringLiteral("origin"), std::nullopt, ForceMode::force, true, true);
    f.service->pushes().push(QStringLiteral("origin"), QStringLiteral(" ") + f.cloned.branch, ForceMode::none, false,
                             false);
    EXPECT_EQ(pushRuns(f.harness),
              (QList<QStringList>{{QStringLiteral("push")},
                                  {QStringLiteral("push")},
                                  {QStringLiteral("push"), QStringLiteral("--force"), QStringLiteral("--tags"),
                                   QStringLiteral("--set-upstream"), QStringLiteral("origin")},
                                  {QStringLiteral("push"), QStringLiteral("origin"), full(f.cloned.branch)}}));
    // The tag is lightweight, so its ref holds the commit itself and can be compared with HEAD. It
    // travels with the one push that asks for tags.
    EXPECT_EQ(f.cloned.bare.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/tags/v1")}),
              f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
}

// Tests the choice of arguments without pushing through the service. The plain form is returned
// where there is no remote or no branch to name. The push methods are stricter: for "HEAD:" with a
// branch they refuse instead of running a plain lease.
TEST(GitRepositoryServicePushTest, LeaseArgumentsFallBackToPlainWhereNoBranchCanBeLeased)
{
    DivergedFixture f;
    const QString branch = f.cloned.branch;
    const auto remote = std::optional<QString>(QStringLiteral("origin"));
    EXPECT_EQ(f.service->pushes().forceWithLeaseArguments(std::nullopt, branch), plainLease);
    EXPECT_EQ(f.service->pushes().forceWithLeaseArguments(remote, QStringLiteral("HEAD:") + branch), plainLease);
    EXPECT_EQ(f.service->pushes().forceWithLeaseArguments(remote, QStringLiteral(":")), plainLease);
    f.git({QStringLiteral("branch"), QStringLiteral("side")});
    // The destination is leased; the source is what must contain the remote's work.
    EXPECT_EQ(f.service->pushes().forceWithLeaseArguments(remote, QStringLiteral("side:fresh")),
              lease(QStringLiteral("fresh"), QString()));

    // A second remote that differs from the push destination: its branch of the same name is leased.
    TestRepository other = TestRepository::initBare();
    // A fresh remote gets the current branch through HEAD, and git records the pushed commit as
    // mirror's tracking ref. The lease for mirror must use that commit, not the one last seen on
    // origin, which is where this branch normally pushes.
    f.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("mirror"), other.path()});
    f.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("mirror"), QStringLiteral("HEAD")});
    const QString local = f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    EXPECT_EQ(f.service->pushes().forceWithLeaseArguments(QStringLiteral("mirror"), std::nullopt),
              lease(branch, local));

    // With HEAD detached, and neither remote nor refspec given, there is no current branch to
    // derive a name from.
    f.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    EXPECT_EQ(f.service->pushes().forceWithLeaseArguments(std::nullopt, std::nullopt), plainLease);
}

// Under push.default=matching, a push that names no branch covers each one that exists on both
// sides. A lease without a refspec could then overwrite side as well, so the service has to add
// the remote and the full ref even when the caller gave neither.
TEST(GitRepositoryServicePushTest, ALeaseAlwaysNamesItsRemoteAndBranchSoMatchingForcesNothingElse)
{
    DivergedFixture f;
    const QString branch = f.cloned.branch;
    const QString side = QStringLiteral("side");
    f.git({QStringLiteral("pull"), QStringLiteral("--quiet"), QStringLiteral("--rebase")});
    f.git({QStringLiteral("branch"), side});
    f.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), branch, side});
    // Both branches rewritten locally: a bare lease with push.default=matching would force both.
    for (const QString &name : {side, branch}) {
        f.git({QStringLiteral("switch"), QStringLiteral("--quiet"), name});
        f.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
               QStringLiteral("rewritten ") + name});
    }
    f.git({QStringLiteral("config"), QStringLiteral("push.default"), QStringLiteral("matching")});
    // Both tips are read before the first push. The main one is the commit that push must lease,
    // and the side one must still be in place at the end.
    const QString remoteMain = f.remoteTip(branch);
    const QString remoteSide = f.remoteTip(side);

    f.service->pushes().push(true);
    // Refreshes origin's tracking ref before the next rewrite, so the next lease is expected to
    // name the commit just pushed.
    f.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
    const QString pushedMain = f.remoteTip(branch);
    f.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
           QStringLiteral("again")});
    f.service->pushes().push(QStringLiteral("origin"), std::nullopt, ForceMode::forceWithLease, false, false);
    f.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
    const QString pushedAgain = f.remoteTip(branch);
    f.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
           QStringLiteral("once more")});
    // The sheet hands over "HEAD" only on a detached HEAD; on a branch it stands for that branch.
    f.service->pushes().push(QStringLiteral("origin"), QStringLiteral("HEAD"), ForceMode::forceWithLease, false, true);

    EXPECT_EQ(pushRuns(f.harness),
              (QList<QStringList>{
                  QStringList{QStringLiteral("push")} + lease(branch, remoteMain) + QStringList{QStringLiteral("origin"), full(branch)},
                  QStringList{QStringLiteral("push")} + lease(branch, pushedMain) + QStringList{QStringLiteral("origin"), full(branch)},
                  QStringList{QStringLiteral("push")} + lease(branch, pushedAgain) +
                      QStringList{QStringLiteral("--set-upstream"), QStringLiteral("origin"), full(branch)}}));
    EXPECT_EQ(f.remoteTip(branch), f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
    EXPECT_EQ(f.remoteTip(side), remoteSide);
}

// The clone is brought level with origin first, so no missing remote work can cause a refusal.
// What remains is that no destination or no branch can be named, with a separate message for each
// reason.
TEST(GitRepositoryServicePushTest, ALeaseWithNothingToNameIsRefusedBeforeGitPushes)
{
    DivergedFixture f;
    f.git({QStringLiteral("pull"), QStringLiteral("--quiet"), QStringLiteral("--rebase")});
    // A branch without upstream and no remote chosen: there is no destination to name.
    f.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("loose")});
    EXPECT_EQ(pushFailure([&] { f.service->pushes().push(true); }),
              QStringLiteral("Cannot force push 'loose' with a lease: it has no upstream. Choose a remote."));
    f.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const QString detached =
        QStringLiteral("Cannot force push with a lease while HEAD is detached: check out the branch to push.");
    EXPECT_EQ(pushFailure([&] { f.service->pushes().push(true); }), detached);
    EXPECT_EQ(pushFailure([&] {
                  f.service->pushes().push(QStringLiteral("origin"), QStringLiteral("HEAD"), ForceMode::forceWithLease,
                                           false, false);
              }),
              detached);
    // HEAD is still detached here, yet the message is about the refspec: a source of HEAD with its
    // own destination is turned down on its form, before the state of HEAD is reported.
    EXPECT_EQ(pushFailure([&] {
                  f.service->pushes().push(QStringLiteral("origin"), QStringLiteral("HEAD:") + f.cloned.branch,
                                           ForceMode::forceWithLease, false, false);
              }),
              QStringLiteral("Cannot force push 'HEAD:%1' with a lease: it names no branch to lease.").arg(f.cloned.branch));
    EXPECT_TRUE(pushRuns(f.harness).isEmpty());
}

// A destination is a remote together with a full ref, found from the branch's full ref. The
// fixture's branch tracks origin, so both parts are known.
TEST(GitRepositoryServicePushTest, PushDestinationFollowsPushConfigurationThenUpstream)
{
    DivergedFixture f;
    const QString ref = QStringLiteral("refs/heads/") + f.cloned.branch;
    using Destination = PushDestination;
    EXPECT_EQ(f.service->pushes().pushDestination(ref), (Destination{QStringLiteral("origin"), ref}));
    f.git({QStringLiteral("branch"), QStringLiteral("loose")});
    f.git({QStringLiteral("config"), QStringLiteral("branch.loose.pushRemote"), QStringLiteral("origin")});
    // With push.default set to nothing git refuses to choose a ref, so even a configured
    // pushRemote yields no destination. A branch that does not exist gives the same empty answer
    // rather than an error.
    f.git({QStringLiteral("config"), QStringLiteral("push.default"), QStringLiteral("nothing")});
    EXPECT_EQ(f.service->pushes().pushDestination(QStringLiteral("refs/heads/loose")), std::nullopt);
    EXPECT_EQ(f.service->pushes().pushDestination(QStringLiteral("refs/heads/missing")), std::nullopt);
}

TEST(GitRepositoryServicePushTest, PublishAndDeleteOnTheRemote)
{
    DivergedFixture f;
    f.git({QStringLiteral("branch"), QStringLiteral("old")});
    // Publishing writes both sides of the refspec in full and sets the upstream with -u, which the
    // next check reads back from git. The blank before the remote name is dropped.
    f.service->pushes().publishBranch(QStringLiteral("old"), QStringLiteral(" origin"));
    EXPECT_EQ(f.git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("old@{upstream}")}),
              QStringLiteral("origin/old"));
    f.service->pushes().deleteRemoteBranch(QStringLiteral("origin"), QStringLiteral(" old"));
    // The "--" in the delete ends git's options, so the names after it cannot be read as one.
    EXPECT_EQ(pushRuns(f.harness),
              (QList<QStringList>{{QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"),
                                   QStringLiteral("refs/heads/old:refs/heads/old")},
                                  {QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("--delete"),
                                   QStringLiteral("--"), QStringLiteral("old")}}));
    EXPECT_NE(f.cloned.bare.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                QStringLiteral("-q"), QStringLiteral("refs/heads/old")})
                  .exitCode,
              0);
}

// A leading "+" in a refspec forces the update and a leading "-" turns a name into an option, so
// either could slip a force past the chosen mode. Both must be refused in the remote, source or
// target position where they are tried here, before git starts a push.
TEST(GitRepositoryServicePushTest, OptionLikeAndForcingRefsAreRefusedAndRunNothing)
{
    DivergedFixture f;
    const QString branch = f.cloned.branch;
    const QList<std::function<void()>> refused{
        [&] { f.service->pushes().deleteRemoteBranch(QStringLiteral("origin"), QStringLiteral("-old")); },
        [&] { f.service->pushes().deleteRemoteBranch(QStringLiteral("origin"), QStringLiteral("+old")); },
        [&] { f.service->pushes().deleteRemoteBranch(QStringLiteral("-origin"), QStringLiteral("old")); },
        [&] { f.service->pushes().publishBranch(QStringLiteral("bad..name"), QStringLiteral("origin")); },
        [&] { f.service->pushes().publishBranch(QStringLiteral("+") + branch, QStringLiteral("origin")); },
        [&] {
            f.service->pushes().pushBranch(QStringLiteral("+") + branch, QStringLiteral("origin"), std::nullopt, false);
        },
        [&] { f.service->pushes().pushBranch(branch, QStringLiteral("origin"), QStringLiteral("+x"), false); },
        [&] { f.service->pushes().pushBranch(branch, QStringLiteral("origin"), QStringLiteral("-x"), false); },
        [&] { f.service->pushes().push(QStringLiteral("   "), branch, ForceMode::none, false, false); },
        [&] {
            f.service->pushes().push(QStringLiteral("origin"), QStringLiteral("+") + branch, ForceMode::none, false,
                                     false);
        },
        [&] {
            f.service->pushes().push(QStringLiteral("origin"), QStringLiteral("-f"), ForceMode::none, false, false);
        },
    };
    for (qsizetype i = 0; i < refused.size(); ++i) {
        try {
            refused[i]();
            // A recorded failure does not end the loop, so one accepted case does not hide the
            // others. An exception other than GitError is not caught and fails the whole test.
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName) << "case " << i;
        }
        EXPECT_FALSE(coordinatorOf(*f.service)->isMutationActive()) << "case " << i;
    }
    EXPECT_TRUE(pushRuns(f.harness).isEmpty());
}

TEST(GitRepositoryServicePushTest, SyncPullsThenPushesAndStopsWhenThePullFails)
{
    DivergedFixture f;
    // The clone starts one ahead and one behind, so the push can succeed without force only after
    // the pull has brought in origin's commit.
    f.service->pushes().syncCurrentBranch(false);
    EXPECT_EQ(f.remoteTip(f.cloned.branch), f.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
    EXPECT_EQ(pushRuns(f.harness), (QList<QStringList>{{QStringLiteral("push")}}));

    f.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    // A detached HEAD has no upstream to pull from. The count stays at the one push from before,
    // so the failed pull ended the sync.
    EXPECT_THROW(f.service->pushes().syncCurrentBranch(true), GitError);
    EXPECT_EQ(pushRuns(f.harness).size(), 1);
}

TEST(GitRepositoryServicePushTest, AProgressReaderMakesEveryPushReportProgress)
{
    DivergedFixture f;
    const auto progress = [](const QString &) {};
    f.git({QStringLiteral("branch"), QStringLiteral("side")});
    // The order matters: the copy has to be pushed before it can be deleted, and the tag created
    // before it is pushed.
    f.service->pushes().publishBranch(QStringLiteral("side"), QStringLiteral("origin"), {}, progress);
    f.service->pushes().pushBranch(QStringLiteral("side"), QStringLiteral("origin"), QStringLiteral("copy"), false, {},
                                   progress);
    f.service->pushes().deleteRemoteBranch(QStringLiteral("origin"), QStringLiteral("copy"), {}, progress);
    f.service->pushes().syncCurrentBranch(false, {}, progress);
    (void)f.service->tags().createTag(QStringLiteral("v1"), QStringLiteral("HEAD"), std::nullopt);
    f.service->tags().pushTag(QStringLiteral("v1"), QStringLiteral("origin"), {}, progress);
    const QList<QStringList> runs = pushRuns(f.harness);
    // Publish, push, delete, sync and tag push make five runs; creating the tag is no push. The
    // count is asserted before the loop, since a shorter list would let a missing run pass unseen.
    ASSERT_EQ(runs.size(), 5);
    for (const QStringList &run : runs)
        EXPECT_EQ(run.value(1), QStringLiteral("--progress")) << run.join(QLatin1Char(' ')).toStdString();

    // Without a reader the command stays as it was.
    f.service->pushes().push(false);
    EXPECT_EQ(pushRuns(f.harness).last(), QStringList{QStringLiteral("push")});
}

// A failure to read the configuration must not look like a branch without a destination: the first
// throws, the second gives an empty result.
TEST(GitRepositoryServicePushTest, APushDestinationGitCannotReadIsReported)
{
    DivergedFixture f;
    // The section header is left without its closing bracket, which makes git reject the whole
    // file. This happens after the service was opened, so the lookup is what meets the damage, and
    // the file is closed first so that the text has reached the disk.
    QFile config(f.cloned.clone + QStringLiteral("/.git/config"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[broken\n");
    config.close();
    EXPECT_THROW((void)f.service->pushes().pushDestination(QStringLiteral("refs/heads/") + f.cloned.branch), GitError);
}
