// The history listing's pages: the paging position over two pages, the guards of a further page, a
// reload that overtakes a running one (whose end, or failure, touches nothing of the newer page), and
// the selection after a new listing (kept while listed, the first commit when nothing was selected,
// cleared when nothing is listed).

#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "State/StateTestSupport.h"

#include "Git/GitRunner.h"

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Checks how the history is listed page by page and what becomes of rows, paging position and
// selection when pages fail, are overtaken or are replaced. The fixture imports 157 commits and
// sets a page of 100, so a full listing takes two pages. Tests start a page with reloadHistory()
// or loadMoreHistory(), wait with idle() and then compare the state with the ids kept in oids.
// Some replace the git that the runner calls with one that fails or hangs, which lets them catch a
// page in the middle of its run.
class HistoryPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One fast-import run instead of a commit command per commit.
        QByteArray stream;
        for (int i = 0; i < 157; ++i) {
            const QByteArray subject = "Commit " + QByteArray::number(i);
            // A minute apart, so that the order by date is never a tie.
            const QByteArray when = QByteArray::number(1700000000 + i * 60) + " +0000";
            // The data command needs the exact length of the message in bytes: "Commit 12" is
            // announced as 9. No commit names a parent, because within one stream each follows the
            // branch's tip.
            stream += "commit refs/heads/main\nauthor A <a@example.com> " + when + "\ncommitter A <a@example.com> " + when +
                      "\ndata " + QByteArray::number(subject.size()) + "\n" + subject + "\n\n";
        }
        repository.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
        // The import writes the branch but does not move HEAD, which may name another first
        // branch. The current branch's listing starts from HEAD.
        repository.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/main")});
        // Oldest first, so that the commit at index i has the subject "Commit i". The expectations
        // below count on it.
        oids = repository.gitText({QStringLiteral("rev-list"), QStringLiteral("--reverse"), QStringLiteral("main")})
                   .split(QLatin1Char('\n'));
        // Stored before the state is started, so that it starts with pages of a hundred.
        harness.storePreferences([](AppPreferences &p) { p.historyCommitLimit = HistoryCommitLimit::hundred; });
        state = harness.started();
        test::showRepository(*state, repository.path());
    }
    // True at once when no page is running, so it has to be called after the page was started.
    // That leaves no gap, because reloadHistory() raises the flag before it returns.
    [[nodiscard]] bool idle() const
    {
        return test::eventually([&] { return !state->history().isLoadingHistoryPage; });
    }
    [[nodiscard]] QStringList listed() const
    {
        QStringList list;
        for (const CommitGraphRow &row : state->history().historyRows.get())
            list.append(row.commit.oid());
        return list;
    }

    test::TestRepository repository = test::TestRepository::init();
    QStringList oids; // oldest first
    test::StateHarness harness;
    // Declared last, so it is destroyed before the harness and the repository it works on.
    std::unique_ptr<AppState> state;
};

TEST_F(HistoryPages, TwoPagesThenTheEnd)
{
    // With no listing there is no page to continue, so the call must not start one.
    state->history().loadMoreHistory(); // before any listing
    EXPECT_FALSE(state->history().isLoadingHistoryPage);

    state->history().reloadHistory(std::nullopt);
    EXPECT_TRUE(state->history().isLoadingHistoryPage);
    // Ignored, since a page is already running. A second page started here would leave more than
    // the hundred rows expected below.
    state->history().loadMoreHistory(); // while the first page loads
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->history().historyRows->size(), 100);
    EXPECT_EQ(state->history().historyLoadedCount.get(), 100);
    EXPECT_FALSE(state->history().historyReachedEnd);

    state->history().loadMoreHistory();
    ASSERT_TRUE(idle());
    // The second page brings the remaining 57 commits, and with 157 loaded the end is known.
    EXPECT_EQ(state->history().historyLoadedCount.get(), 157);
    EXPECT_TRUE(state->history().historyReachedEnd);
    QStringList newestFirst(oids.crbegin(), oids.crend());
    EXPECT_EQ(listed(), newestFirst);

    // The handle shows that no task was started at all. The loading flag alone could not tell that
    // from a page that had already ended.
    const TaskHandle task = state->history().historyTask.get();
    state->history().loadMoreHistory(); // after the end
    EXPECT_TRUE(state->history().historyTask.get() == task);
    EXPECT_FALSE(state->history().isLoadingHistoryPage);
}

// An author's name and address are held once for the whole listing, not once per page.
TEST_F(HistoryPages, RowsOfEveryPageShareOneCopyOfAnAuthor)
{
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    state->history().loadMoreHistory();
    ASSERT_TRUE(idle());
    const QList<CommitGraphRow> &rows = state->history().historyRows.get();
    ASSERT_EQ(rows.size(), 157);
    EXPECT_EQ(rows.first().commit.authorName(), QStringLiteral("A"));
    // Compares addresses, not text. Copies of a QString share one buffer, so equal addresses mean
    // that the first page's row and the second page's row hold the same string.
    EXPECT_EQ(rows.first().commit.authorName().constData(), rows.last().commit.authorName().constData());
    EXPECT_EQ(rows.first().commit.authorEmail().constData(), rows.last().commit.authorEmail().constData());
}

TEST_F(HistoryPages, AReloadOvertakesTheRunningPage)
{
    // Not waited for, so that the next reload finds this page still under way.
    state->history().reloadHistory(std::nullopt);
    state->history().historySearchQuery = QStringLiteral("Commit 15");
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    // Only the second listing's commits: "Commit 15" and "Commit 150" to "Commit 156".
    EXPECT_EQ(state->history().historyRows->size(), 8);
    for (const CommitGraphRow &row : state->history().historyRows.get())
        EXPECT_TRUE(row.commit.subject().startsWith(QStringLiteral("Commit 15"))) << row.commit.subject().toStdString();
    // The overtaken page has to end its activity too; one left behind would show as work that
    // never finishes.
    EXPECT_TRUE(test::eventually([&] { return state->activeActivities->isEmpty() && state->pendingActivityItems().isEmpty(); }));
}

TEST_F(HistoryPages, AListingIsOfTheSettingsOfItsStart)
{
    struct Case {
        const char *name;
        std::optional<QString> ref;
        bool allBranches;
        QString search;
        HistoryPageContext expected;
    };
    // The last two fields are the same in every case, so only the ref, the all-branches flag and
    // the search vary.
    const auto context = [](std::optional<QString> ref, bool allRefs, std::optional<HistorySearchQuery> search) {
        return HistoryPageContext{std::move(ref), allRefs, std::move(search), false, true};
    };
    // A named branch overrides the all-branches setting, so its context has the flag off although
    // the setting is on. A search of blanks gives the same context as no search.
    const QList<Case> cases{
        {"the current branch", std::nullopt, false, QString(), context(std::nullopt, false, std::nullopt)},
        {"all branches", std::nullopt, true, QString(), context(std::nullopt, true, std::nullopt)},
        {"a branch lists that branch alone", QStringLiteral("main"), true, QString(),
         context(QStringLiteral("main"), false, std::nullopt)},
        {"a blank search is none", std::nullopt, false, QStringLiteral("  \t "), context(std::nullopt, false, std::nullopt)},
        {"a search", std::nullopt, false, QStringLiteral("Commit 1"),
         context(std::nullopt, false, HistorySearchQuery::parse(QStringLiteral("Commit 1"), HistorySearchScope::message))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->history().historyAllBranches = c.allBranches;
        state->history().historySearchQuery = c.search;
        state->history().reloadHistory(c.ref);
        // Read before the page has ended: the context is fixed as the reload starts, and later
        // pages belong to it.
        EXPECT_EQ(state->history().historyPageContext.get(), c.expected);
        ASSERT_TRUE(idle());
    }

    // Without a repository a reload only stops the page that runs.
    state->history().reloadHistory(std::nullopt);
    // Both are kept from before the service goes, to show that the running task is cancelled while
    // the context still names the last real listing and not the branch asked for.
    const TaskHandle running = state->history().historyTask.get();
    const std::optional<HistoryPageContext> listed = state->history().historyPageContext.get();
    state->session().activeService = nullptr;
    state->history().reloadHistory(QStringLiteral("main"));
    EXPECT_TRUE(running.isCancelled());
    EXPECT_EQ(state->history().historyPageContext.get(), listed);
}

TEST_F(HistoryPages, AFailedPageKeepsItsRowsAndIsAskedForAgain)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // The listing prints what git prints, then fails.
    state->runner()->updateRuntimeConfiguration(test::writeGitThatFails(folder, R"(*" log "*)", true), std::nullopt, {});
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(state->lastError->has_value());
    const QStringList kept = listed();
    ASSERT_FALSE(kept.isEmpty()) << "the rows read before the failure stay";
    // The rows are shown, but the position moves only with a page that succeeded. That is why the
    // next call asks for the first page again and not for the second.
    EXPECT_EQ(state->history().historyLoadedCount.get(), 0);
    EXPECT_FALSE(state->history().historyPageCursor->has_value());
    EXPECT_FALSE(state->history().historyReachedEnd);

    // The same page again: the rows listed already are not listed twice, yet the paging moves on by
    // all of them.
    state->runner()->updateRuntimeConfiguration(test::gitExecutablePath(), std::nullopt, {});
    state->dismissLastError();
    state->history().loadMoreHistory();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(state->lastError->has_value());
    // The rows read before the failure keep their place at the front, and the retry adds only
    // those after them.
    EXPECT_EQ(listed().mid(0, kept.size()), kept);
    // The newest hundred, each once. A row appended twice would shift the rest and fail the
    // comparison.
    EXPECT_EQ(listed(), QStringList(oids.crbegin(), oids.crbegin() + 100));
    // Counts the whole page, including rows that were already there. Counting only the added ones
    // would make the next page start too early.
    EXPECT_EQ(state->history().historyLoadedCount.get(), 100);
    state->history().loadMoreHistory();
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->history().historyRows->size(), 157);
    EXPECT_TRUE(state->history().historyReachedEnd);
}

TEST_F(HistoryPages, APageCancelledByAReloadLeavesTheNewerPageAlone)
{
    // Both pages' git hang; the older one's is ended by the reload.
    test::TemporaryDirectory olderGit(QStringLiteral("git"));
    test::TemporaryDirectory newerGit(QStringLiteral("git"));
    // The git is replaced between the two reloads, so that each page hangs in a process of its own
    // and the older one can be watched by its id.
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(olderGit, R"(*" log "*)", "-"), std::nullopt, {});
    state->history().reloadHistory(std::nullopt);
    // Waits until the older page's git really runs; a reload before that would not cancel a
    // process in the middle of its work.
    const qint64 olderChild = test::hungGitChild(olderGit);
    ASSERT_GT(olderChild, 0);
    state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(newerGit, R"(*" log "*)", "-"), std::nullopt, {});
    state->history().reloadHistory(std::nullopt);
    ASSERT_GT(test::hungGitChild(newerGit), 0);
    // The older page has ended once its activity has.
    ASSERT_TRUE(test::eventually([&] { return test::processIsGone(olderChild) && state->pendingActivityItems().size() + state->activeActivities->size() == 1; }));
    // The flag now belongs to the newer page, so the older page's end must not clear it. Nor is
    // being cancelled a failure to report.
    EXPECT_TRUE(state->history().isLoadingHistoryPage) << "the newer page still loads";
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_TRUE(state->history().historyRows->isEmpty());

    state->runner()->updateRuntimeConfiguration(test::gitExecutablePath(), std::nullopt, {});
    // This reload ends the hung newer page as well, and an ordinary first page follows.
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->history().historyRows->size(), 100);
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(HistoryPages, SelectionAfterANewListing)
{
    // Nothing selected: the first commit, as soon as it arrives.
    state->history().reloadHistory(std::nullopt);
    // Waiting for the detail covers the selection too, as the detail is loaded for the selected
    // commit.
    ASSERT_TRUE(test::eventually([&] { return state->history().selectedCommitDetail->has_value(); }));
    EXPECT_EQ(state->history().selectedCommit->value().commit.oid(), oids.last());

    // Still listed: left alone.
    ASSERT_TRUE(test::finishes([&](auto done) { state->history().selectCommit(state->history().historyRows->at(3), done); }));
    const std::optional<CommitDetail> detail = state->history().selectedCommitDetail.get();
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    // Row 3 of a newest-first list is the fourth from the end of oids, here index 153.
    EXPECT_EQ(state->history().selectedCommit->value().commit.oid(), oids[oids.size() - 4]);
    EXPECT_EQ(state->history().selectedCommitDetail.get(), detail);

    // No longer listed: the first listed commit.
    state->history().historySearchQuery = QStringLiteral("Commit 7");
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    // The search finds "Commit 7" and "Commit 70" to "Commit 79", and the newest of them comes
    // first. The old selection, commit 153, is not among them.
    ASSERT_TRUE(test::eventually([&] { return state->history().selectedCommit->value().commit.oid() == oids[79]; }));

    // Nothing listed: the selection and the detail are cleared.
    int inspectorCalls = 0;
    // Counting starts while a detail is still shown, so the count covers its clearing.
    test::countChanges(state->history(), HistoryKey::selectedCommitDetail, inspectorCalls);
    state->history().historySearchQuery = QStringLiteral("no such subject");
    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(state->history().historyRows->isEmpty());
    EXPECT_FALSE(state->history().selectedCommit->has_value());
    EXPECT_FALSE(state->history().selectedCommitDetail->has_value());
    // The clearing has to be announced, or a view of the detail would go on showing the old
    // commit. More than one notice is allowed.
    EXPECT_GE(inspectorCalls, 1);
}

} // namespace
} // namespace brindlemoor
