// The section switch: each section starts its own load and no other, a switch clears nothing that
// another section showed, the stashes section picks or loads the stash to show, and the branches
// review changes the section alone.

#include "State/StateTestSupport.h"
#include "State/Accounts/AccountsState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Hooks/HooksState.h"
#include "State/Operations/OperationsState.h"
#include "State/Stash/StashState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "TestRepository.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {


// The loads a switch has started, counted while it runs (their results land later).
struct SectionLoads {
    int historyListings = 0;
    int reflogLoads = 0;
    int stashLoads = 0;
    // Told from the activity items, unlike the reflog, stash, hooks and pull request loads, which
    // have generation counters.
    int worktreeSummaryRuns = 0;
    int hooksInventories = 0;
    int lfsStatusLoads = 0;
    int pullRequestLoads = 0;

    // Compares all seven counts, so a case that names one load also demands zero of the others:
    // {.reflogLoads = 1} fails if a stash load starts as well.
    bool operator==(const SectionLoads &) const = default;
};

// Lets a failed comparison print the counts by name. It has to stay in the namespace of
// SectionLoads, where the test library finds it by argument lookup.
std::ostream &operator<<(std::ostream &out, const SectionLoads &started)
{
    return out << "{history " << started.historyListings << ", reflog " << started.reflogLoads << ", stash "
               << started.stashLoads << ", worktrees " << started.worktreeSummaryRuns << ", hooks "
               << started.hooksInventories << ", LFS " << started.lfsStatusLoads << ", pull requests "
               << started.pullRequestLoads << '}';
}

// Counts the running worktree checks by their title, in the pending and the active lists, since a
// check that has just started may not be active yet. The title has to match the app's text
// exactly, with its ellipsis, or the count stays at zero.
int worktreeSummaryActivityCount(const AppState &state)
{
    int count = 0;
    const auto checking = [](const ActivityItem &item) { return item.title == QStringLiteral("Checking worktrees…"); };
    for (const ActivityItem &item : state.pendingActivityItems())
        count += checking(item);
    for (const ActivityItem &item : state.activeActivities.get())
        count += checking(item);
    return count;
}

// Notes the counters, makes the switch and returns the differences. No event loop runs in between,
// so results that land later do not count, and loads already under way are subtracted. Two kinds
// have no counter to subtract and are counted by their change signals during the call.
SectionLoads loadsOfSwitch(AppState &state, const WorkspaceSection &section)
{
    int listings = 0;
    const QMetaObject::Connection counting = test::countChanges(state.history(), HistoryKey::historyRows, listings);
    const quint64 reflog = state.reflog().reflogLoadGeneration;
    const quint64 stash = state.stash().stashLoadGeneration;
    const quint64 pullRequests = state.pullRequests().prLoadGeneration;
    const int summaries = worktreeSummaryActivityCount(state);
    const quint64 hooks = state.hooks().hooksLoadGeneration;
    int lfsLoads = 0;
    // The flag going up counts as one load. Its fall, when the status arrives, would count as a
    // second, but the connection is gone by then.
    const QMetaObject::Connection lfsCounting =
        test::countChanges(state.submodules(), SubmodulesKey::isLoadingLFSStatus, lfsLoads);
    state.selectSection(section);
    // The counting handlers write to locals of this function, so both must be disconnected before
    // it returns; the loads go on and signal again later.
    QObject::disconnect(counting);
    QObject::disconnect(lfsCounting);
    // Filled by position, so the values must follow the order in which SectionLoads declares its
    // fields.
    return SectionLoads{listings,
                        int(state.reflog().reflogLoadGeneration - reflog),
                        int(state.stash().stashLoadGeneration - stash),
                        worktreeSummaryActivityCount(state) - summaries,
                        int(state.hooks().hooksLoadGeneration - hooks),
                        lfsLoads,
                        int(state.pullRequests().prLoadGeneration - pullRequests)};
}

class SectionSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repository.createBranch(QStringLiteral("topic"));
        repository.checkout(QStringLiteral("topic"));
        // This commit is on topic only, so the first row tells a listing of topic from one of
        // HEAD.
        topicHead = repository.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("on topic"));
        // The dash goes back to the branch checked out before, whatever its name is.
        repository.checkout(QStringLiteral("-"));
        // Each push puts a.txt back to its committed text, so the next write is a change again and
        // gives a stash of its own. The trimmed content is the message: "one\n" becomes one.
        for (const char *content : {"one\n", "two\n", "three\n"}) {
            repository.writeFile(QStringLiteral("a.txt"), content);
            repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"),
                            QString::fromLatin1(content).trimmed()});
        }
        // Created here and not as a plain member, because a linked worktree needs a repository
        // that already has a commit.
        linked = std::make_unique<test::TestRepository>(repository.addWorktree(QStringLiteral("side")));
        state = harness.make();
        test::showRepository(*state, repository.path());
        ASSERT_TRUE(test::refreshes(*state));
        // Fatal, because the tests index up to the third stash. A fatal failure in the setup keeps
        // the test body from running.
        ASSERT_EQ(state->session().stashes->size(), 3);
        stashes = state->session().stashes.get();
    }

    // True once the load has ended and the detail belongs to the given stash. The identity is
    // compared because the detail of another stash may still be there, and the has_value check has
    // to come before the access.
    [[nodiscard]] bool detailShown(const StashInfo &stash) const
    {
        const StashState &stashTopic = state->stash();
        return !stashTopic.isLoadingStashDetail.get() && stashTopic.selectedStashDetail->has_value() &&
               stashTopic.selectedStashDetail.get()->stash.oid == stash.oid;
    }

    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    std::unique_ptr<test::TestRepository> linked;
    // Declared after the repositories and the harness, so it is destroyed before them.
    std::unique_ptr<AppState> state;
    QString topicHead;
    QList<StashInfo> stashes;
};

TEST_F(SectionSwitch, EachSectionStartsItsOwnLoadAndSwitchingClearsNothing)
{
    // All cases run on one state and in this order, so what an early section showed has to outlast
    // the switches after it.
    HistoryState &history = state->history();
    const QString topic = QStringLiteral("refs/heads/topic");
    struct Case {
        const char *name;
        WorkspaceSection section;
        SectionLoads started;
        // Tells when the results are in; empty for a section that starts no load.
        std::function<bool()> landed;
    };
    const std::vector<Case> cases{
        {"history of a branch", WorkspaceSection::history(topic), {.historyListings = 1},
         [&] {
             // The context is set when the listing starts, so it is not enough alone: the first
             // row must also be the commit that only topic has.
             return history.historyPageContext.get()->ref == topic && !history.historyRows->isEmpty() &&
                    history.historyRows->first().commit.oid() == topicHead;
         }},
        {"reflog", WorkspaceSection::of(WorkspaceSection::Kind::reflog), {.reflogLoads = 1},
         [&] { return state->reflog().hasLoadedReflog.get() && !state->reflog().reflogEntries->isEmpty(); }},
        {"stashes", WorkspaceSection::of(WorkspaceSection::Kind::stashes), {.stashLoads = 1}, [&] { return detailShown(stashes.first()); }},
        {"worktrees", WorkspaceSection::of(WorkspaceSection::Kind::worktrees), {.worktreeSummaryRuns = 1},
         [&] { return state->session().worktreeSummaries->contains(linked->path()); }},
        {"working copy", WorkspaceSection::of(WorkspaceSection::Kind::workingCopy), {}, {}},
        {"branches review", WorkspaceSection::of(WorkspaceSection::Kind::branchesReview), {}, {}},
        // The repository has no remote, which the list says.
        {"pull requests", WorkspaceSection::of(WorkspaceSection::Kind::pullRequests), {.pullRequestLoads = 1},
         [&] { return state->pullRequests().prErrorMessage.get() == PullRequestsState::noRemoteMessage; }},
        {"hooks", WorkspaceSection::of(WorkspaceSection::Kind::hooks), {.hooksInventories = 1},
         [&] { return state->hooks().hooksSnapshot->has_value(); }},
        {"settings", WorkspaceSection::of(WorkspaceSection::Kind::settings), {.lfsStatusLoads = 1},
         [&] {
             const SubmodulesState &submodules = state->submodules();
             return submodules.lfsStatus->has_value() && !submodules.isLoadingLFSStatus.get();
         }},
        {"history of HEAD", WorkspaceSection::history(), {.historyListings = 1},
         [&] {
             // No ref means HEAD. Its newest commit differs from topicHead, so rows left from the
             // first case cannot pass.
             return history.historyPageContext.get()->ref == std::nullopt && !history.historyRows->isEmpty() &&
                    history.historyRows->first().commit.oid() == repository.headOid();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadsOfSwitch(*state, c.section), c.started);
        EXPECT_EQ(state->activeSection.get(), c.section);
        if (c.landed) {
            // Waiting here also lets a load end before the next switch is counted.
            EXPECT_TRUE(test::eventually(c.landed));
        }
    }
    // The missing remote belongs to the pull requests' own message and must not appear as an error
    // of the window.
    EXPECT_FALSE(state->lastError->has_value()) << state->lastError->value_or(QString()).toStdString();

    // What the reflog, the stash and the worktrees showed is still there after the other sections.
    EXPECT_FALSE(state->reflog().reflogEntries->isEmpty());
    EXPECT_TRUE(detailShown(stashes.first()));
    // Nothing in this test chose a stash; entering the section selected the first one.
    EXPECT_EQ(state->stash().selectedStashOIDs.get(), QSet<QString>{stashes.first().oid});
    EXPECT_TRUE(state->session().worktreeSummaries->contains(linked->path()));
    // And the history listing is kept while the reflog is read.
    const QList<CommitGraphRow> rows = history.historyRows.get();
    // The reflog is read again although hasLoadedReflog is already set, and the equality also
    // demands that no history listing starts.
    EXPECT_EQ(loadsOfSwitch(*state, WorkspaceSection::of(WorkspaceSection::Kind::reflog)), (SectionLoads{.reflogLoads = 1}));
    EXPECT_EQ(history.historyRows.get(), rows);
}

TEST_F(SectionSwitch, StashesSectionPicksOrLoadsTheStashToShow)
{
    StashState &stashTopic = state->stash();
    const QSet<QString> firstTwo{stashes.at(0).oid, stashes.at(1).oid};
    struct Case {
        const char *name;
        std::function<void()> before;
        int loads;
        QSet<QString> selected;
        std::optional<StashInfo> shown;
    };
    // The cases build on each other: the second needs the detail that the first has loaded, and
    // the later ones change the selection that they find.
    const std::vector<Case> cases{
        {"nothing chosen: the first stash", [] {}, 1, {stashes.at(0).oid}, stashes.at(0)},
        {"its detail shown: nothing again", [] {}, 0, {stashes.at(0).oid}, stashes.at(0)},
        {"several chosen: nothing", [&] { stashTopic.updateStashSelection(firstTwo); }, 0, firstTwo, std::nullopt},
        {"one chosen, no detail: its detail", [&] { stashTopic.selectedStashOIDs = QSet<QString>{stashes.at(2).oid}; },
         1, {stashes.at(2).oid}, stashes.at(2)},
        {"one chosen that is gone: nothing",
         [&] {
             // The case before left its stash's detail shown, so the selection is first emptied by
             // the regular method. The oid is then set directly and matches none of the three
             // stashes.
             stashTopic.updateStashSelection({});
             stashTopic.selectedStashOIDs = QSet<QString>{QStringLiteral("0123456789abcdef0123456789abcdef01234567")};
         },
         0, {QStringLiteral("0123456789abcdef0123456789abcdef01234567")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // The expected count is 0 or 1, and the other six kinds of load must stay at zero in each
        // case.
        EXPECT_EQ(loadsOfSwitch(*state, WorkspaceSection::of(WorkspaceSection::Kind::stashes)), (SectionLoads{.stashLoads = c.loads}));
        EXPECT_EQ(stashTopic.selectedStashOIDs.get(), c.selected);
        if (c.shown) {
            EXPECT_TRUE(test::eventually([&] { return detailShown(*c.shown); }));
        } else {
            // Checked without waiting, because no load was started; the flag shows that none is
            // under way either.
            EXPECT_FALSE(stashTopic.selectedStashDetail->has_value());
            EXPECT_FALSE(stashTopic.isLoadingStashDetail.get());
        }
    }
}

TEST_F(SectionSwitch, BranchesReviewOnlyChangesTheSection)
{
    // Starts from another section, so the switch below is a real change, and from one that starts
    // no load whose late result could reach the spies.
    state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::workingCopy));
    // Held by pointer, because a QSignalSpy can be neither copied nor moved into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> topics;
    // The element type is spelled out because the topics are of different classes and share only
    // the base TrackedObject.
    for (TrackedObject *topic : std::initializer_list<TrackedObject *>{
             &state->session(), &state->history(), &state->workingCopy(), &state->home(), &state->accounts(),
             &state->operations(), &state->stash(), &state->submodules(), &state->hooks(), &state->pullRequests()})
        topics.push_back(std::make_unique<QSignalSpy>(topic, &TrackedObject::changed));
    QSignalSpy facade(state.get(), &TrackedObject::changed);

    state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::branchesReview));
    // Comparing the whole list shows that activeSection was announced and no other key with it.
    EXPECT_EQ(test::changedKeys(facade), QList<StateKey>{StateKey::activeSection});
    for (const auto &spy : topics)
        EXPECT_EQ(spy->count(), 0);
}

} // namespace
} // namespace brindlemoor
