// The reflog section on a real repository whose HEAD went back and forth by resets: the newest entry
// is selected and inspected, a selection whose entry still shows the inspected commit stays, and a
// load that a newer one or another repository overtook publishes nothing.

#include "State/StateTestSupport.h"
#include "State/History/HistoryState.h"
#include "State/Reflog/ReflogState.h"
#include "State/Session/SessionState.h"

#include "Git/GitRunner.h"

#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::finishes;

// A repository whose HEAD went first, second, third, back to first by a reset and to third again,
// shown in a window of its own.
struct ReflogLoads {
    ReflogLoads()
    {
        // All three commits write the same file, so each is a real change and the resets below
        // have content to move back and forth.
        first = repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        second = repository.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
        third = repository.commitFile(QStringLiteral("a.txt"), "c\n", QStringLiteral("third"));
        // Each reset adds one entry to HEAD's reflog. With the three commits that makes five,
        // newest first: third, first, third, second, first. The tests rely on these positions, for
        // example on HEAD@{1} being first and HEAD@{2} being third.
        reset(first);
        reset(third);
        state = harness.make();
        test::showRepository(*state, repository.path());
    }
    void reset(const QString &oid) const
    {
        repository.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), oid});
    }
    // True says that the load ended, not that it worked: the callback runs after a failed load as
    // well.
    [[nodiscard]] bool loaded() const { return finishes([&](auto done) { state->reflog().loadReflog(done); }); }
    [[nodiscard]] bool selected(int index) const
    {
        return finishes([&](auto done) { state->reflog().selectReflogEntry(entry(index), done); });
    }
    [[nodiscard]] std::optional<QString> inspected() const
    {
        // Goes by the row selected in the history, not by the commit's detail, so no value means
        // that no commit is selected there.
        const std::optional<CommitGraphRow> &row = state->history().selectedCommit.get();
        return row ? std::optional<QString>(row->commit.oid()) : std::nullopt;
    }
    // QList::at needs an index inside the list, so a load must have filled the entries before this
    // is called.
    [[nodiscard]] const ReflogEntry &entry(int index) const { return state->reflog().reflogEntries->at(index); }

    // Members are destroyed in reverse order, so the state goes before the repository it shows and
    // the harness that made it.
    test::StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    QString first;
    QString second;
    QString third;
    std::unique_ptr<AppState> state;
};

TEST(ReflogLoads, ListsHeadsMovesNewestFirstAndInspectsTheNewest)
{
    ReflogLoads f;
    const std::unique_ptr<AppState> &state = f.state;
    // The loading flag is set within the call itself, so it can be checked before the event loop
    // has run. The end is then seen by the flag going down and a commit being inspected.
    state->reflog().loadReflog();
    EXPECT_TRUE(state->reflog().isLoadingReflog.get());
    ASSERT_TRUE(eventually([&] { return !state->reflog().isLoadingReflog.get() && f.inspected(); }));

    const QList<ReflogEntry> &entries = state->reflog().reflogEntries.get();
    QStringList oids;
    QStringList selectors;
    for (const ReflogEntry &e : entries) {
        oids.append(e.oid);
        selectors.append(e.selector);
    }
    EXPECT_EQ(oids, (QStringList{f.third, f.first, f.third, f.second, f.first}));
    EXPECT_EQ(selectors, (QStringList{QStringLiteral("HEAD@{0}"), QStringLiteral("HEAD@{1}"), QStringLiteral("HEAD@{2}"),
                                      QStringLiteral("HEAD@{3}"), QStringLiteral("HEAD@{4}")}));
    // HEAD@{0} and HEAD@{2} show the same commit, so the selector tells which entry is selected
    // where the id could not.
    EXPECT_EQ(state->reflog().selectedReflogSelector.get(), QStringLiteral("HEAD@{0}"));
    EXPECT_EQ(f.inspected(), f.third);
    EXPECT_TRUE(state->reflog().hasLoadedReflog.get());

    ASSERT_TRUE(f.selected(1));
    EXPECT_EQ(state->reflog().selectedReflogSelector.get(), QStringLiteral("HEAD@{1}"));
    EXPECT_EQ(f.inspected(), f.first);
    EXPECT_TRUE(state->history().selectedCommitDetail->has_value()) << "the inspector was filled before the end";
}

// Each case starts from a fresh fixture whose first load selected HEAD@{0}, changes something and
// loads again. Whether selectedCommit changes during the second load separates a selection that
// was kept from one made anew.
TEST(ReflogLoads, AReloadKeepsASelectionThatStillShowsItsCommitAndElseSelectsTheNewest)
{
    struct Case {
        const char *name;
        // Between the first load (which selected HEAD@{0}) and the reload.
        std::function<void(ReflogLoads &)> between;
        // No value when nothing is to be selected after the reload.
        std::optional<QString> selector;
        std::function<QString(ReflogLoads &)> inspectedAfter;
        // Whether the reload selected a commit in the inspector.
        bool inspectsAgain;
    };
    // In the first case the selector's text stays the same while the entry behind it becomes the
    // new commit. That is not the commit inspected so far, so the reload has to inspect again.
    const QList<Case> cases{
        {"HEAD@{0} after a new commit names the new commit",
         [](ReflogLoads &f) { (void)f.repository.commitFile(QStringLiteral("n.txt"), "n\n", QStringLiteral("new")); },
         QStringLiteral("HEAD@{0}"), [](ReflogLoads &f) { return f.repository.headOid(); }, true},
        {"HEAD@{2} still showing its commit stays",
         [](ReflogLoads &f) { ASSERT_TRUE(f.selected(2)); },
         QStringLiteral("HEAD@{2}"), [](ReflogLoads &f) { return f.third; }, false},
        {"a selection whose commit is no longer the inspected one gives way to the newest",
         [](ReflogLoads &f) {
             // HEAD@{2} shows third, and the history then selects second. The reflog selection no
             // longer fits the inspector, so the reload falls back to HEAD@{0}.
             ASSERT_TRUE(f.selected(2));
             ASSERT_TRUE(finishes([&](auto done) { f.state->history().selectCommit(test::commitRow(f.second), done); }));
         },
         QStringLiteral("HEAD@{0}"), [](ReflogLoads &f) { return f.third; }, true},
        {"an empty reflog clears the selection and leaves the inspector",
         [](ReflogLoads &f) {
             // This empties the log but leaves HEAD where it was, so third still exists and can
             // stay in the inspector.
             f.repository.git({QStringLiteral("reflog"), QStringLiteral("expire"), QStringLiteral("--expire=all"),
                               QStringLiteral("--all")});
         },
         std::nullopt, [](ReflogLoads &f) { return f.third; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReflogLoads f;
        ASSERT_TRUE(f.loaded());
        c.between(f);
        int inspections = 0;
        // Counted from here because the step before may select commits itself, and those changes
        // are not the reload's.
        test::countChanges(f.state->history(), HistoryKey::selectedCommit, inspections);
        ASSERT_TRUE(f.loaded());
        EXPECT_EQ(f.state->reflog().selectedReflogSelector.get(), c.selector);
        EXPECT_EQ(f.inspected(), c.inspectedAfter(f));
        EXPECT_EQ(inspections > 0, c.inspectsAgain);
        EXPECT_FALSE(f.state->reflog().isLoadingReflog.get());
        EXPECT_FALSE(f.state->lastError->has_value());
    }
}

TEST(ReflogLoads, ListsOnlyTheNewestThousandEntries)
{
    ReflogLoads f;
    // The lines go straight into the log file in git's own form: old id, new id, identity, time,
    // zone, a tab and the message. Lines at the end of the file are the newest entries.
    QFile log(f.repository.gitDir() + QStringLiteral("/logs/HEAD"));
    ASSERT_TRUE(log.open(QIODevice::Append));
    for (int i = 0; i < 1200; ++i)
        log.write(f.third.toUtf8() + ' ' + f.third.toUtf8() + " A <a@example.com> " + QByteArray::number(1800000000 + i)
                  + " +0000\tcheckout: moving from main to main " + QByteArray::number(i) + '\n');
    // Closing writes out what is still buffered, so git reads all 1200 lines.
    log.close();

    ASSERT_TRUE(f.loaded());
    const QList<ReflogEntry> &entries = f.state->reflog().reflogEntries.get();
    // The log holds 1205 entries, five of the fixture and 1200 added. HEAD@{0} is the last one
    // added, with message number 1199, so HEAD@{999} is number 200, and the 205 older ones are
    // left out.
    ASSERT_EQ(entries.size(), 1000);
    EXPECT_EQ(entries.first().selector, QStringLiteral("HEAD@{0}"));
    EXPECT_TRUE(entries.first().message.endsWith(QStringLiteral(" 1199")));
    EXPECT_EQ(entries.last().selector, QStringLiteral("HEAD@{999}"));
}

TEST(ReflogLoads, AFailedLoadReportsAndKeepsTheListShown)
{
    ReflogLoads f;
    const std::unique_ptr<AppState> &state = f.state;
    ASSERT_TRUE(f.loaded());
    // A copy, so it can be compared with whatever the property holds after each failure.
    const QList<ReflogEntry> shown = state->reflog().reflogEntries.get();
    // A git that is gone by the time the load runs.
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const QString git = test::writeGitThatHangs(folder, "-", "-");
    state->runner()->updateRuntimeConfiguration(git, std::nullopt, {});
    // Removed after the runner was given the path, so the configuration names a file that can no
    // longer be started.
    ASSERT_TRUE(QFile::remove(git));
    ASSERT_TRUE(f.loaded());
    ASSERT_TRUE(state->lastError->has_value());
    EXPECT_FALSE(state->reflog().isLoadingReflog.get());
    EXPECT_EQ(state->reflog().reflogEntries.get(), shown);
    EXPECT_EQ(state->reflog().selectedReflogSelector.get(), QStringLiteral("HEAD@{0}"));

    // git itself fails the read: that is an error to show, not an empty reflog.
    state->lastError = std::nullopt;
    test::TemporaryDirectory failing(QStringLiteral("failing-git"));
    state->runner()->updateRuntimeConfiguration(test::writeGitThatFails(failing, R"(*" -g "*)", false), std::nullopt, {});
    ASSERT_TRUE(f.loaded());
    // The first failure's error was cleared above, so an error found here belongs to the second.
    ASSERT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(state->lastError->value().contains(QStringLiteral("the run broke"))) << state->lastError->value().toStdString();
    EXPECT_EQ(state->reflog().reflogEntries.get(), shown);
}

// The older load is held by a git child that hangs, then overtaken. It must still call its
// callback, its child must end, and neither a result nor an error of it may appear.
TEST(ReflogLoads, AnOvertakenLoadEndsItsGitChildAndPublishesNothing)
{
    struct Case {
        const char *name;
        std::function<void(ReflogLoads &, test::TestRepository &other)> overtake;
        // After the overtaking step has landed.
        std::function<void(ReflogLoads &)> check;
    };
    const QList<Case> cases{
        {"a newer load",
         [](ReflogLoads &f, test::TestRepository &) {
             f.state->reflog().loadReflog();
             EXPECT_TRUE(f.state->reflog().isLoadingReflog.get());
             // Nothing has been loaded in this fixture before and the older load hangs, so the
             // flag can turn true through the newer load alone.
             ASSERT_TRUE(eventually([&] { return f.state->reflog().hasLoadedReflog.get(); }));
         },
         [](ReflogLoads &f) {
             EXPECT_EQ(f.state->reflog().reflogEntries->size(), 5);
             EXPECT_FALSE(f.state->reflog().isLoadingReflog.get());
         }},
        {"another repository opened",
         [](ReflogLoads &f, test::TestRepository &other) {
             ASSERT_TRUE(finishes([&](auto done) { f.state->session().openRepository(other.path(), false, done); }));
         },
         [](ReflogLoads &f) {
             // The window now shows a repository whose reflog nobody has loaded, so any entry here
             // would have come from the overtaken load.
             EXPECT_TRUE(f.state->reflog().reflogEntries->isEmpty());
             EXPECT_FALSE(f.state->reflog().hasLoadedReflog.get());
             EXPECT_FALSE(f.state->reflog().isLoadingReflog.get());
             EXPECT_FALSE(f.state->reflog().selectedReflogSelector->has_value());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReflogLoads f;
        const std::unique_ptr<AppState> &state = f.state;
        test::TestRepository other = test::TestRepository::init();
        other.commitFile(QStringLiteral("o.txt"), "o\n", QStringLiteral("other"));
        test::TemporaryDirectory folder(QStringLiteral("git"));
        // The pattern holds this repository's path together with log -g, so the git runs that open
        // the other repository are not caught by it.
        state->runner()->updateRuntimeConfiguration(
            test::writeGitThatHangs(folder, "\" " + f.repository.path().toUtf8() + R"( "*" log -g "*)", "-"),
            std::nullopt, {});
        bool olderEnded = false;
        state->reflog().loadReflog([&] { olderEnded = true; });
        // Taken before the overtaking step, since afterwards the child should be gone and could
        // not be looked up.
        const qint64 olderChild = test::hungGitChild(folder);
        ASSERT_GT(olderChild, 0);

        c.overtake(f, other);
        ASSERT_TRUE(eventually([&] { return olderEnded && test::processIsGone(olderChild); }));
        c.check(f);
        EXPECT_FALSE(state->lastError->has_value()) << "an overtaken load is no error";
    }
}

} // namespace
} // namespace brindlemoor
