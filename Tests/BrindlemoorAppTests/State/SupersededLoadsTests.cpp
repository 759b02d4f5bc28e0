// Loads that a newer one of the same kind supersedes are cancelled: the older one's git child has
// ended by the time the newer result is shown, and the cancellation shows no error.

#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Git/GitRunner.h"
#include "Repository/GitRepositoryService.h"

#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// What one case of the table works on. The test builds it by aggregate initialization, so the
// order of the fields is the order of the initializers there.
struct Superseding {
    std::unique_ptr<AppState> state;
    test::TestRepository first = test::TestRepository::init();
    test::TestRepository second = test::TestRepository::init();
    // Id of the commit in `first` that adds a.png and b.png; empty until the test has made it.
    QString commit;
    // Id of that commit's parent, which holds just base.txt: a second commit for the older lookup
    // to ask for.
    QString base;
};

// Calls `shown` at the change of `key` on `topic`, once.
template <class Key>
void whenKeyChanges(TrackedObject &topic, Key key, const std::function<void()> &shown)
{
    // `key` and `shown` are copied, so both outlive this call. The connection lasts as long as
    // `topic` and runs `shown` at later changes of the key too, which is why the test keeps just
    // the first reading it takes.
    QObject::connect(&topic, &TrackedObject::changed, &topic, [key, shown](int changed) {
        // The signal carries the key as a plain int, so the enum is converted before the two are
        // compared.
        if (changed == int(key))
            shown();
    });
}

// One row of the table: a load, the git runs to hold up, and how to tell that its successor has
// arrived. The callbacks take the `Superseding` as an argument because the table is built before
// any case has a state or a repository.
struct SupersededLoad {
    const char *name;
    // Shell patterns over " $PWD $* ": the older load's run that hangs, the newer one's that pauses;
    // `@first@` and `@second@` stand for the repositories' folders.
    QByteArray hangs;
    // May be empty when the newer load needs no pause; the test then hands over `-`, a pattern
    // that cannot match a string beginning with a space.
    QByteArray pauses;
    // With `first` open as the workspace, or nothing open.
    bool opensFirst;
    // Must return while its git still hangs, since the test goes on to look for that child.
    std::function<void(Superseding &)> startOlder;
    // Must arrange for `shown` to run at the moment the newer result becomes visible, as the older
    // child is checked inside that call.
    std::function<void(Superseding &, const std::function<void()> &shown)> startNewer;
    // Tells the newer result from other changes of the same key. It is plainly true where `shown`
    // already runs for nothing but the newer result.
    std::function<bool(Superseding &)> newerLanded;
};

// The check is made inside the callback that shows the newer result. Checked after the wait, a
// child that ended a little too late would pass as well.
TEST(SupersededLoads, TheOlderLoadsGitChildHasEndedBeforeTheNewerResultIsShown)
{
    // A pattern that starts with `*` matches anywhere in the command, while one that starts with
    // the folder matches runs made in that folder. Where both loads run the same command, as the
    // two reflog loads do, the case needs the hang to hold up the first run and let the second one
    // through.
    const QList<SupersededLoad> cases{
        {"reflog", R"(*" log -g "*)", "", true, [](Superseding &f) { f.state->reflog().loadReflog(); },
         [](Superseding &f, const std::function<void()> &shown) {
             // Connected before the load starts, so that even a result that arrives at once is
             // seen.
             whenKeyChanges(f.state->reflog(), ReflogKey::hasLoadedReflog, shown);
             f.state->reflog().loadReflog();
         },
         [](Superseding &f) { return f.state->reflog().hasLoadedReflog.get(); }},
        {"a commit looked up by its id", R"(*" show -s "*)", "", true,
         [](Superseding &f) { f.state->history().inspectCommit(f.base); },
         [](Superseding &f, const std::function<void()> &shown) {
             whenKeyChanges(f.state->history(), HistoryKey::selectedCommit, shown);
             f.state->history().inspectCommit(f.commit);
         },
         [](Superseding &f) {
             // The older lookup asked for `base`, so a selected row is not enough: its id has to
             // be that of `commit`.
             const std::optional<CommitGraphRow> &row = f.state->history().selectedCommit.get();
             return row && row->commit.oid() == f.commit;
         }},
        {"a commit file's diff, reloaded", R"(*" -- a.png "*)", "", true,
         [](Superseding &f) {
             // Assigned directly, so that the file has a commit to be diffed against without the
             // load that selecting a commit would start.
             f.state->history().selectedCommit = test::commitRow(f.commit);
             f.state->history().selectCommitFile(QStringLiteral("a.png"), std::nullopt);
         },
         [](Superseding &f, const std::function<void()> &shown) {
             whenKeyChanges(f.state->history(), HistoryKey::selectedCommitFileDiff, shown);
             f.state->history().reloadCommitFileDiff();
         },
         [](Superseding &f) { return f.state->history().selectedCommitFileDiff->has_value(); }},
        {"a file's blame", R"(*" blame "*" a.png "*)", R"(*" blame "*" base.txt "*)", true,
         [](Superseding &f) { f.state->history().loadBlame(QStringLiteral("a.png"), std::nullopt, false, [](auto) {}); },
         [](Superseding &f, const std::function<void()> &shown) {
             // Blame hands its result to the callback and not to a tracked key, so this case needs
             // no watcher and its `newerLanded` has nothing left to check.
             f.state->history().loadBlame(QStringLiteral("base.txt"), std::nullopt, false,
                                          [shown](const EngineOutcome<BlameDocument> &outcome) {
                                              // An outcome without a value shows no blame, and
                                              // must not set off the check of the older child.
                                              if (outcome.value)
                                                  shown();
                                          });
         },
         [](Superseding &) { return true; }},
        {"a commit's image", R"(*" cat-file "*a.png*)", R"(*" cat-file "*b.png*)", true,
         [](Superseding &f) {
             // Both images come from the same commit, so the path in the `cat-file` run is what
             // separates the older load from the newer.
             f.state->workingCopy().imageDiff(f.commit, QStringLiteral("a.png"), std::nullopt, [](auto) {});
         },
         [](Superseding &f, const std::function<void()> &shown) {
             f.state->workingCopy().imageDiff(f.commit, QStringLiteral("b.png"), std::nullopt,
                                              [shown](std::optional<ImageDiffPayload> payload) {
                                                  // The commit adds b.png, so the new side is the one
                                                  // that has to be there.
                                                  if (payload && payload->newSide)
                                                      shown();
                                              });
         },
         [](Superseding &) { return true; }},
        {"the bookmarks' summaries", R"(" @first@ "*)", "", false,
         [](Superseding &f) { f.state->home().refreshAllRepoSummaries(); },
         [](Superseding &f, const std::function<void()> &shown) {
             whenKeyChanges(f.state->home(), HomeKey::repoSummaries, shown);
             f.state->home().refreshAllRepoSummaries();
         },
         [](Superseding &f) { return f.state->home().repoSummaries->size() == 1; }},
        {"an open's trust review", R"(" @first@ "*)", R"(" @second@ "*rev-parse*)", false,
         [](Superseding &f) { f.state->session().openRepository(f.first.path(), false); },
         [](Superseding &f, const std::function<void()> &shown) {
             // The key alone does not say which repository was opened; the service's root has to
             // be that of `second`.
             whenKeyChanges(f.state->session(), SessionKey::activeService, [&f, shown] {
                 if (const auto &service = f.state->session().activeService.get();
                     service && service->context().worktreeRoot == f.second.path())
                     shown();
             });
             f.state->session().openRepository(f.second.path(), false);
         },
         [](Superseding &f) {
             const auto &service = f.state->session().activeService.get();
             return service && service->context().worktreeRoot == f.second.path();
         }},
    };
    // Each case gets its own state and repositories, so a hung child, an error or a selection
    // cannot leak into the next one.
    for (const SupersededLoad &c : cases) {
        SCOPED_TRACE(c.name);
        test::StateHarness harness;
        // The two ids start empty and are filled by the commits below.
        Superseding f{harness.started(), test::TestRepository::init(), test::TestRepository::init(), {}, {}};
        ASSERT_TRUE(f.state);
        f.base = f.first.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("base"));
        f.first.writeFile(QStringLiteral("a.png"), "first image");
        f.first.writeFile(QStringLiteral("b.png"), "second image");
        // Takes both images into a single commit on top of `base`.
        f.commit = f.first.commitAll(QStringLiteral("images"));
        f.second.commitFile(QStringLiteral("s.txt"), "s\n", QStringLiteral("second"));
        (void)f.state->store()->upsertBookmark(QStringLiteral("first"), f.first.path(), std::nullopt);
        // The bookmark went straight into the store, so the home state has to read it before a
        // refresh can cover it.
        f.state->home().reloadFoldersAndBookmarks();
        // Opened while the ordinary git is still set: the opening's own runs could otherwise match
        // a pattern and hang here.
        if (c.opensFirst)
            test::showRepository(*f.state, f.first.path());

        // Takes the pattern by value because `replace` changes it in place. With `first` in
        // /tmp/a, `" @first@ "*` becomes `" /tmp/a "*`.
        const auto placed = [&](QByteArray pattern) {
            return pattern.replace("@first@", f.first.path().toUtf8()).replace("@second@", f.second.path().toUtf8());
        };
        test::TemporaryDirectory folder(QStringLiteral("git"));
        // From here on git is the script that hangs, so the whole setup has to come before this.
        f.state->runner()->updateRuntimeConfiguration(
            test::writeGitThatHangs(folder, placed(c.hangs), c.pauses.isEmpty() ? "-" : placed(c.pauses)),
            std::nullopt, {});
        c.startOlder(f);
        // The newer load may start only once this child exists; without it there would be no
        // process whose end could be checked.
        const qint64 olderChild = test::hungGitChild(folder);
        ASSERT_GT(olderChild, 0) << "the older load runs";

        std::optional<bool> olderGoneWhenShown;
        // Keeps the first reading: a later call could find the child gone although it still ran
        // when the result was first shown.
        c.startNewer(f, [&] {
            if (!olderGoneWhenShown)
                olderGoneWhenShown = test::processIsGone(olderChild);
        });
        // Waits for both, since the key may change before the value is the newer load's.
        ASSERT_TRUE(test::eventually([&] { return olderGoneWhenShown.has_value() && c.newerLanded(f); }))
            << "the newer result was shown";
        EXPECT_TRUE(*olderGoneWhenShown) << "the superseded git child still ran";
        EXPECT_FALSE(f.state->lastError->has_value()) << "a cancellation is no error";
        // The cancelled load has to end its activity too, and may do so after the newer result is
        // shown, hence the wait.
        EXPECT_TRUE(test::eventually([&] { return f.state->activeActivities->isEmpty(); }));
    }
}

// A refresh of the summaries while one runs takes the older one's place: each caller hears of the
// end once, when the newer run has applied what it read.
TEST(SupersededLoads, ASupersededSummaryRunEndsWithTheNewerOne)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.started();
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
    (void)state->store()->upsertBookmark(QStringLiteral("r"), repository.path(), std::nullopt);
    state->home().reloadFoldersAndBookmarks();
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // The pattern has the repository's path between spaces at its start, so it matches git runs
    // made in that folder; `-` leaves the newer run without a pause.
    state->runner()->updateRuntimeConfiguration(
        test::writeGitThatHangs(folder, "\" " + repository.path().toUtf8() + " \"*", "-"), std::nullopt, {});

    int olderEnds = 0;
    int newerEnds = 0;
    bool olderEndedAfterTheSummary = false;
    // Reads the summaries inside the older caller's own callback: had it been told at the
    // cancellation, the list would not yet hold the one summary.
    state->home().refreshAllRepoSummaries([&] {
        olderEndedAfterTheSummary = state->home().repoSummaries->size() == 1;
        ++olderEnds;
    });
    // Makes sure that the first refresh is really running, so that the second supersedes it and
    // does not simply follow it.
    ASSERT_GT(test::hungGitChild(folder), 0);
    state->home().refreshAllRepoSummaries([&] {
        EXPECT_EQ(state->home().repoSummaries->size(), 1) << "the newer run has applied its summary";
        ++newerEnds;
    });
    // Asks for exactly one end each; a caller that was never told would let this time out.
    ASSERT_TRUE(test::eventually([&] { return olderEnds == 1 && newerEnds == 1; }));
    EXPECT_TRUE(olderEndedAfterTheSummary);
    EXPECT_TRUE(test::eventually([&] { return state->activeActivities->isEmpty(); }));
}

} // namespace
} // namespace brindlemoor
