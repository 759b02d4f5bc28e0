// The branches review over a repository with merged, stale (old committer dates), fresh and archived
// branches and a remote-tracking one: what each filter lists, the rows' badges and buttons, deleting
// with and without the force question, archiving, and the screen rendered.

#include "Workspaces/BranchesReviewView.h"
#include "Workspaces/WorkspaceRows.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/SharedWidgets.h"

#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using Filter = BranchesReviewView::BranchFilter;

// Each test gets its own repository, state and view, so deleting or archiving a branch in one test
// cannot reach another.
class BranchesReview : public ::testing::Test {
protected:
    // The order of the git steps decides what each branch counts as, and the view is made last so
    // that it starts from a session that has already read the branches.
    void SetUp() override
    {
        // Commits of the fixture are dated 2023: old enough to be stale.
        repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        mainBranch = repository.currentBranch();
        // These three stay on the base commit, which main contains, so they count as merged; the
        // commit's 2023 date makes them stale as well.
        repository.createBranch(QStringLiteral("merged-old"));
        repository.createBranch(QStringLiteral("to-archive"));
        repository.createBranch(QStringLiteral("feature/an-unusually-long-branch-name-that-the-row-must-elide-in-the-middle"));
        repository.createBranch(QStringLiteral("stale-unmerged"));
        repository.checkout(QStringLiteral("stale-unmerged"));
        // This commit is on no other branch, so the branch is stale by its date but not merged,
        // the one case that brings up the force question.
        repository.commitFile(QStringLiteral("s"), "s\n", QStringLiteral("old work"));
        // A commit of today: neither merged nor stale.
        repository.createBranch(QStringLiteral("fresh"), mainBranch);
        repository.checkout(QStringLiteral("fresh"));
        // Committed through plain git, because commitFile would give the commit the fixture's old
        // date and make the branch stale.
        repository.writeFile(QStringLiteral("f"), "f\n");
        repository.git({QStringLiteral("add"), QStringLiteral("f")});
        repository.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("new work")});
        repository.checkout(mainBranch);
        // Puts main one commit past the base, so the merged branches are real ancestors of it and
        // not just other names for its tip.
        repository.commitFile(QStringLiteral("m"), "m\n", QStringLiteral("main moves on"));
        // The fetch brings in remote-tracking refs, which the filters have to leave out.
        remote.emplace(repository.addBareRemote());
        repository.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});

        state = harness.make();
        test::showRepository(*state, repository.path());
        refresh();
        view = std::make_unique<BranchesReviewView>(*state, harness.confirmer);
        view->resize(900, 520);
        settle();
    }

    // A failed assertion here returns from this helper only and SetUp goes on, but googletest then
    // skips the test body because the failure is fatal.
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }
    // Runs the queued events, among them a render the view has put off. Without it the row helpers
    // below would read the rows from before the last change.
    void settle() const { QCoreApplication::processEvents(); }
    // The names in the order the list shows them. Taking everything from the third part on keeps
    // slashes inside a name: refs/heads/feature/x gives feature/x, not just feature.
    [[nodiscard]] QStringList shown() const
    {
        QStringList names;
        for (const QString &ref : view->findChild<WorkspaceRowList *>()->ids())
            names.append(ref.section(QLatin1Char('/'), 2));
        return names;
    }
    // Finds local branches only. The callers use the result without a null check, so the branch
    // must be listed under the filter now set.
    [[nodiscard]] QWidget *rowOf(const QString &name) const
    {
        return view->findChild<WorkspaceRowList *>()->row(QStringLiteral("refs/heads/") + name);
    }
    [[nodiscard]] QStringList badgesOf(const QString &name) const
    {
        QStringList texts;
        for (const Pill *badge : rowOf(name)->findChildren<Pill *>())
            texts.append(badge->text());
        return texts;
    }
    // Clicks the row's button and waits for the action's status and the refresh after it.
    bool click(QWidget *row, const char *button, const QString &status)
    {
        // Buttons are found by object name, not by their text, so the same name works for Archive
        // and Unarchive.
        row->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        // The status text alone is not enough: the refresh may still be running, and after it a
        // render may be pending. A timeout in either wait gives false, so callers assert the
        // result. The rows may have been rebuilt by then, so look a row up again instead of
        // keeping the pointer.
        return eventually([&] { return state->statusMessage.get() == status && state->activeActivities->isEmpty(); }) &&
               eventually([&] { return !view->findChild<StateObserver *>()->isRenderPending(); });
    }
    // Asks the session's branch list and not the view, so it is independent of the filter and of
    // pending renders.
    bool listed(const QString &name) const
    {
        return std::any_of(state->session().branches->cbegin(), state->session().branches->cend(),
                           [&](const BranchInfo &branch) { return branch.name == name; });
    }

    test::TestRepository repository = test::TestRepository::init();
    // Kept for the whole test because the repository's origin points at it; it is optional since
    // it can be made only once the repository has commits.
    std::optional<test::TestRepository> remote;
    QString mainBranch;
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    // Declared after state and so destroyed before it, as the view works on that state.
    std::unique_ptr<BranchesReviewView> view;
};

TEST(BranchFilterTitles, RawValuesRoundTripAndUnknownTextsGiveNone)
{
    for (const Filter filter : BranchesReviewView::allFilters)
        EXPECT_EQ(BranchesReviewView::filterFromRawValue(BranchesReviewView::rawValue(filter)), filter);
    EXPECT_EQ(BranchesReviewView::rawValue(Filter::stale), QStringLiteral("Stale (>30d)"));
    // A text that is no filter's raw value gives no filter at all, not a default one.
    EXPECT_FALSE(BranchesReviewView::filterFromRawValue(QStringLiteral("merged")));
    EXPECT_FALSE(BranchesReviewView::filterFromRawValue(QString()));
}

// Cleanup is merged and stale taken together: stale-unmerged is in it although main does not
// contain it. The current branch and fresh appear under All alone, the former even though its
// commits are dated 2023. Archived starts out empty.
TEST_F(BranchesReview, EachFilterListsItsLocalBranchesAndNeverARemoteOne)
{
    const QString longName = QStringLiteral("feature/an-unusually-long-branch-name-that-the-row-must-elide-in-the-middle");
    EXPECT_EQ(view->filter(), Filter::cleanup);
    const struct {
        Filter filter;
        QStringList names;
    } cases[] = {
        {Filter::cleanup, {longName, QStringLiteral("merged-old"), QStringLiteral("stale-unmerged"), QStringLiteral("to-archive")}},
        {Filter::merged, {longName, QStringLiteral("merged-old"), QStringLiteral("to-archive")}},
        {Filter::stale, {longName, QStringLiteral("merged-old"), QStringLiteral("stale-unmerged"), QStringLiteral("to-archive")}},
        {Filter::archived, {}},
        {Filter::all, {QStringLiteral("fresh"), longName, mainBranch, QStringLiteral("merged-old"),
                       QStringLiteral("stale-unmerged"), QStringLiteral("to-archive")}},
    };
    for (const auto &entry : cases) {
        view->setFilter(entry.filter);
        settle();
        QStringList names = shown();
        // Both sides are sorted, so this test says which branches a filter lists and nothing about
        // their order.
        names.sort();
        QStringList expected = entry.names;
        expected.sort();
        EXPECT_EQ(names, expected) << BranchesReviewView::rawValue(entry.filter).toStdString();
    }
    // The empty state names the filter between straight quotes.
    view->setFilter(Filter::archived);
    settle();
    bool found = false;
    // The view has not been shown in this test, so isVisible would be false for every label.
    // isVisibleTo asks whether the label would be visible if the view were.
    for (const QLabel *label : view->findChildren<QLabel *>())
        found = found || (label->isVisibleTo(view.get()) &&
                          label->text() == QStringLiteral("All clean \u2014 no branches match 'Archived'"));
    EXPECT_TRUE(found);
    for (const BranchInfo &branch : state->session().branches.get()) {
        if (!branch.isRemote)
            continue;
        // Asks the filter function directly with the session's whole list, which needs no render
        // for each filter.
        for (const Filter filter : BranchesReviewView::allFilters)
            EXPECT_FALSE(BranchesReviewView::visibleBranches(state->session().branches.get(), filter).contains(branch));
    }
}

TEST_F(BranchesReview, TheCurrentBranchHasTheHeadBadgeAndNoButtonsAndALocalBranchSaysSo)
{
    view->setFilter(Filter::all);
    settle();
    // The old date of the current branch's commits does not earn it a Stale badge, and it is not
    // marked as merged into itself.
    EXPECT_EQ(badgesOf(mainBranch), QStringList{QStringLiteral("HEAD")});
    EXPECT_TRUE(rowOf(mainBranch)->findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(badgesOf(QStringLiteral("merged-old")), (QStringList{QStringLiteral("\u2713 Merged"), QStringLiteral("Stale")}));
    // Neither merged, stale, archived nor current, so there is nothing to put on a badge.
    EXPECT_TRUE(badgesOf(QStringLiteral("fresh")).isEmpty());
    EXPECT_TRUE(rowOf(QStringLiteral("fresh"))->findChild<ElidedLabel *>(QStringLiteral("branchDetail"))->text().endsWith(
        QStringLiteral(" \u00B7 local only")));
    EXPECT_EQ(rowOf(QStringLiteral("fresh"))->findChildren<QPushButton *>().size(), 2);
    EXPECT_TRUE(test::unnamedControls(*view).isEmpty()) << test::unnamedControls(*view).join(QLatin1Char('\n')).toStdString();
}

TEST_F(BranchesReview, AMergedBranchIsDeletedWithoutAQuestionAndAnUnmergedOneOnlyAfterForceDelete)
{
    ASSERT_TRUE(click(rowOf(QStringLiteral("merged-old")), "deleteButton", QStringLiteral("Delete merged-old succeeded")));
    // The scripted confirmer records each question, so an empty list shows that none was asked.
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
    // Waits for the session to drop the branch before settling, so the list is then rendered from
    // the new branches.
    ASSERT_TRUE(eventually([&] { return !listed(QStringLiteral("merged-old")); }));
    settle();
    EXPECT_FALSE(shown().contains(QStringLiteral("merged-old")));

    harness.confirmer->answers = {1}; // Cancel
    // Clicked directly and not through click(), since a cancelled delete sets no status to wait
    // for. The question is asked and answered inside the click, so its alert can be checked on the
    // next line.
    rowOf(QStringLiteral("stale-unmerged"))->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    // A reference into the confirmer's list, so it is used up before the next click asks another
    // question and may grow that list.
    const Alert &alert = harness.confirmer->alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("Force-delete unmerged branch 'stale-unmerged'?"));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Force Delete"), QStringLiteral("Cancel")}));
    EXPECT_EQ(alert.defaultButton, 0);
    EXPECT_EQ(alert.cancelButton, 1);
    settle();
    // Still the message of the earlier delete, which shows that cancelling started no action.
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Delete merged-old succeeded"));
    // rev-parse --verify exits with 0 only if the ref exists, so this asks git itself whether the
    // branch survived.
    EXPECT_TRUE(repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                               QStringLiteral("refs/heads/stale-unmerged")}).exitCode == 0);

    harness.confirmer->answers = {0}; // Force Delete
    // The answers are indexes into the alert's buttons, so 0 picks Force Delete, and this time the
    // delete does report a status.
    ASSERT_TRUE(click(rowOf(QStringLiteral("stale-unmerged")), "deleteButton",
                      QStringLiteral("Delete stale-unmerged succeeded")));
    EXPECT_NE(repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                             QStringLiteral("refs/heads/stale-unmerged")}).exitCode, 0);
}

TEST_F(BranchesReview, AnArchivedBranchLeavesTheCleanupFiltersAndComesBackWhenUnarchived)
{
    ASSERT_TRUE(click(rowOf(QStringLiteral("to-archive")), "archiveButton", QStringLiteral("Archive to-archive succeeded")));
    // Archiving only marks the branch: it stays in the session's list with isArchived set, and
    // that flag is what the filters go by.
    ASSERT_TRUE(eventually([&] {
        return std::any_of(state->session().branches->cbegin(), state->session().branches->cend(),
                           [](const BranchInfo &branch) { return branch.name == QStringLiteral("to-archive") && branch.isArchived; });
    }));
    settle();
    // The branch is both merged and stale, so without the archived mark it would be listed under
    // each of these three.
    for (const Filter filter : {Filter::cleanup, Filter::merged, Filter::stale}) {
        view->setFilter(filter);
        settle();
        EXPECT_FALSE(shown().contains(QStringLiteral("to-archive")));
    }
    view->setFilter(Filter::archived);
    settle();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("to-archive")});
    // The merged and stale badges stay beside the new one, so the branch left the other filters
    // because it is archived and not because it lost those properties.
    EXPECT_EQ(badgesOf(QStringLiteral("to-archive")),
              (QStringList{QStringLiteral("\u2713 Merged"), QStringLiteral("Stale"), QStringLiteral("Archived")}));
    QPushButton *unarchive = rowOf(QStringLiteral("to-archive"))->findChild<QPushButton *>(QStringLiteral("archiveButton"));
    EXPECT_EQ(unarchive->text(), QStringLiteral("Unarchive"));
    ASSERT_TRUE(click(rowOf(QStringLiteral("to-archive")), "archiveButton", QStringLiteral("Unarchive to-archive succeeded")));
    // Settles inside the wait, so each try reads rows rendered from the newest state. With
    // Archived as the filter, the list is empty once the only archived branch is restored.
    ASSERT_TRUE(eventually([&] {
        settle();
        return shown().isEmpty();
    }));
    view->setFilter(Filter::cleanup);
    settle();
    EXPECT_TRUE(shown().contains(QStringLiteral("to-archive")));
}

TEST_F(BranchesReview, RenderedWithLongNamesElided)
{
    view->setFilter(Filter::all);
    settle();
    const QString longName = QStringLiteral("feature/an-unusually-long-branch-name-that-the-row-must-elide-in-the-middle");
    // Two images are expected for each size.
    for (const QSize size : {QSize(900, 520), QSize(560, 360)})
        EXPECT_EQ(test::saveScreens(*view, QStringLiteral("branches-review"), size).size(), 2);
    // Eliding depends on the width the label is really given, so the view is shown at the narrow
    // size and laid out before the text is read.
    view->resize(560, 360);
    view->show();
    settle();
    const auto *name = rowOf(longName)->findChild<ElidedLabel *>(QStringLiteral("branchName"));
    // shownText is the text as painted. It must differ from the full name and hold the ellipsis
    // character, U+2026, so a name merely clipped at the edge would fail.
    EXPECT_NE(name->shownText(), longName);
    EXPECT_TRUE(name->shownText().contains(QChar(0x2026)));
    view->setFilter(Filter::archived);
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("branches-review-empty"), QSize(560, 360)).size(), 2);
}

} // namespace
} // namespace brindlemoor
