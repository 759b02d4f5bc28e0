// The parent-branch banner: its texts and tint by forecast, dismissal remembered per branch, the
// visibility it reports, a merge that asks nothing and a rebase that asks before rewriting pushed
// commits (declined: nothing runs), and the banner rendered for each forecast.

#include "CommitViews/ParentBranchSyncBanner.h"
#include "State/Session/SessionState.h"
#include "State/ParentBranchSyncActions.h"

#include "State/StateTestSupport.h"

#include "Theme/SharedWidgets.h"

#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// The parent is "main" throughout. The optional has three meanings: empty for no forecast yet,
// true for conflicts, false for none.
ParentBranchSyncInfo info(qint64 behind, std::optional<bool> conflicts, QString current = QStringLiteral("feature"))
{
    return {std::move(current), QStringLiteral("main"), behind, conflicts};
}

TEST(ParentBranchSyncTexts, MessageForecastAndTint)
{
    using namespace ParentBranchSync;
    // One commit takes the singular, two the plural; the counts 1 and 2 cover both sides of that
    // choice.
    EXPECT_EQ(message(info(1, std::nullopt)),
              QStringLiteral("Your branch is 1 commit behind \"main\". Keeping your branch in sync helps prevent future "
                             "merge conflicts."));
    EXPECT_TRUE(message(info(2, std::nullopt)).startsWith(QStringLiteral("Your branch is 2 commits behind")));
    EXPECT_EQ(forecast(info(1, std::nullopt)), QStringLiteral("Update available from \"main\""));
    EXPECT_EQ(forecast(info(1, true)), QStringLiteral("Potential merge conflicts detected"));
    EXPECT_EQ(forecast(info(1, false)), QStringLiteral("No conflicts, update now!"));
    EXPECT_EQ(tint(info(1, std::nullopt)), Tint::accent);
    EXPECT_EQ(tint(info(1, true)), Tint::conflicts);
    EXPECT_EQ(tint(info(1, false)), Tint::clean);
    EXPECT_EQ(mergeTitle(info(1, true)), QStringLiteral("Merge \"main\" into \"feature\""));
    EXPECT_EQ(rebaseTitle(info(1, true)), QStringLiteral("Rebase \"feature\" onto \"main\""));
    // Nothing is active without an info, or when the dismissed name equals the info's current
    // branch. A dismissal of "other" leaves the info for "feature" untouched.
    EXPECT_FALSE(activeInfo(std::nullopt, std::nullopt));
    EXPECT_FALSE(activeInfo(info(1, true), QStringLiteral("feature")));
    EXPECT_EQ(activeInfo(info(1, true), QStringLiteral("other")), info(1, true));
}

class Banner : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = harness.make();
        banner = std::make_unique<ParentBranchSyncBanner>(*state, harness.confirmer);
    }
    // Runs pending events so that the banner can catch up with the state. Call it after a change
    // to the state and before looking at the banner.
    void settle() const { QCoreApplication::processEvents(); }

    // The order of these members matters: they are destroyed from last to first, so the banner
    // goes before the state it refers to, and the state before the harness that made it.
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ParentBranchSyncBanner> banner;
};

TEST_F(Banner, DismissalIsRememberedPerBranch)
{
    // The spy is attached before the first info arrives, so the banner's first appearance is
    // counted as exactly one report.
    QSignalSpy visibility(banner.get(), &ParentBranchSyncBanner::visibilityChanged);
    state->session().parentBranchSync = info(3, std::nullopt, QStringLiteral("a"));
    settle();
    ASSERT_EQ(visibility.size(), 1);
    EXPECT_TRUE(visibility.last()[0].toBool());
    banner->dismiss();
    settle();
    // What is remembered is the branch name, not a plain flag, which is why another branch can
    // bring the banner back.
    EXPECT_EQ(state->session().dismissedParentSyncBranch.get(), QStringLiteral("a"));
    EXPECT_FALSE(banner->shownInfo());
    EXPECT_FALSE(visibility.last()[0].toBool());

    // The dismissal of "a" is not cleared here; "b" simply does not match it.
    state->session().parentBranchSync = info(2, false, QStringLiteral("b"));
    settle();
    ASSERT_TRUE(banner->shownInfo());
    EXPECT_EQ(banner->shownInfo()->currentBranch, QStringLiteral("b"));
    EXPECT_TRUE(visibility.last()[0].toBool());
    // The same info again reports nothing new.
    const qsizetype reports = visibility.size();
    state->session().parentBranchSync = info(2, false, QStringLiteral("b"));
    settle();
    EXPECT_EQ(visibility.size(), reports);
    // The size is asserted first because the next line reads an entry by index.
    ASSERT_EQ(banner->updateMenu()->actions().size(), 2);
    EXPECT_EQ(banner->updateMenu()->actions()[0]->text(), QStringLiteral("Merge \"main\" into \"b\""));
}

TEST_F(Banner, RebaseAsksBeforeRewritingPushedCommitsAndMergeDoesNot)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
    const QString mainBranch = repository.currentBranch();
    repository.createBranch(QStringLiteral("feature"));
    repository.checkout(QStringLiteral("feature"));
    repository.commitFile(QStringLiteral("f"), "f\n", QStringLiteral("feature work"));
    // The remote is added while feature is checked out with its one commit, and the main work
    // follows only afterwards. The alert below counts that feature commit as pushed.
    test::TestRepository remote = repository.addBareRemote();
    repository.checkout(mainBranch);
    repository.commitFile(QStringLiteral("m"), "m\n", QStringLiteral("main work"));
    repository.checkout(QStringLiteral("feature"));
    test::showRepository(*state, repository.path());
    const QString before = repository.headOid();

    // The rebase gets a confirmer of its own, so the harness's confirmer has seen nothing by the
    // time the merge is checked for asking no question.
    auto declining = std::make_shared<test::ScriptedConfirmer>();
    declining->answers = {1}; // Cancel
    // Empty until the callback runs, which lets the wait below tell a pending rebase from a
    // finished one.
    std::optional<ActionOutcome> outcome;
    ParentBranchSyncActions::rebase(*state, mainBranch, declining, [&](const ActionOutcome &o) { outcome = o; });
    ASSERT_TRUE(eventually([&] { return outcome.has_value(); }));
    // Declining counts as skipped, and neither the head commit nor the status message may have
    // changed.
    EXPECT_EQ(outcome->kind, ActionOutcome::Kind::skipped);
    ASSERT_EQ(declining->alerts.size(), 1);
    EXPECT_EQ(declining->alerts.first().message,
              QStringLiteral("Rebasing onto ") + mainBranch + QStringLiteral(" rewrites a commit that is already pushed."));
    EXPECT_EQ(repository.headOid(), before);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));

    // The merge goes straight to the action path.
    state->session().parentBranchSync = ParentBranchSyncInfo{QStringLiteral("feature"), mainBranch, 1, false};
    settle();
    banner->mergeParent();
    ASSERT_TRUE(eventually([&] {
        return state->statusMessage.get() == QStringLiteral("Merge ") + mainBranch + QStringLiteral(" succeeded");
    }));
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
    // The four are the base, the feature work, the main work and the merge commit. Both sides had
    // moved on, so no fast-forward was possible.
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("4"));
}

TEST_F(Banner, MergeTakesTheBranchNotATagOfItsName)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
    const QString mainBranch = repository.currentBranch();
    repository.createBranch(QStringLiteral("feature"));
    // The tag shares the main branch's name but stays on the base commit while the branch moves
    // on. Git prefers a tag when a short name is ambiguous, so merging by the bare name would find
    // nothing new.
    repository.git({QStringLiteral("tag"), mainBranch});
    repository.commitFile(QStringLiteral("m"), "m\n", QStringLiteral("main work"));
    repository.checkout(QStringLiteral("feature"));
    test::showRepository(*state, repository.path());

    state->session().parentBranchSync = ParentBranchSyncInfo{QStringLiteral("feature"), mainBranch, 1, false};
    settle();
    banner->mergeParent();
    ASSERT_TRUE(eventually([&] {
        return state->statusMessage.get() == QStringLiteral("Merge ") + mainBranch + QStringLiteral(" succeeded");
    }));
    // Feature has no commit of its own, so the merge fast-forwards and its head equals the
    // branch's. The full ref keeps this check itself from resolving to the tag.
    EXPECT_EQ(repository.headOid(), repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/") + mainBranch}));
}

TEST_F(Banner, RendersEachForecast)
{
    for (const auto &[name, conflicts] :
         {std::pair{"banner-no-forecast", std::optional<bool>()}, std::pair{"banner-conflicts", std::optional<bool>(true)},
          std::pair{"banner-clean", std::optional<bool>(false)}}) {
        state->session().parentBranchSync = ParentBranchSyncInfo{QStringLiteral("feature/search-results-paging"),
                                                       QStringLiteral("main"), 12, conflicts};
        settle();
        // The height is asked for after settle(), since it depends on the texts of the forecast
        // just set.
        EXPECT_EQ(test::saveScreens(*banner, QString::fromLatin1(name), QSize(520, banner->heightForWidth(520))).size(), 2);
    }
    // At its narrowest the texts wrap and the banner grows.
    const int narrowest = banner->minimumSizeHint().width();
    // The larger of the two heights is used, so wrapped texts get their room without going below
    // the banner's minimum. The last forecast of the loop is still showing.
    const int narrowHeight = std::max(banner->heightForWidth(narrowest), banner->minimumSizeHint().height());
    EXPECT_EQ(test::saveScreens(*banner, QStringLiteral("banner-clean"), QSize(narrowest, narrowHeight)).size(), 2);
    // A forecast too long for its room keeps its beginning and ends in the ellipsis.
    const auto *forecast = banner->findChild<ElidedLabel *>(QStringLiteral("bannerForecast"));
    ASSERT_TRUE(forecast);
    // Read after the capture at the narrowest width, because what fits depends on the label's
    // current size.
    const QString shown = forecast->shownText();
    // The text must really have been shortened here, or the checks on its ending would have
    // nothing to examine.
    ASSERT_NE(shown, forecast->text());
    // Dropping the last character, the ellipsis, must leave an exact beginning of the full text.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && forecast->text().startsWith(shown.chopped(1))) << shown.toStdString();
    // The tool tip keeps the whole forecast within reach when the label cannot show it.
    EXPECT_EQ(forecast->toolTip(), forecast->text());
}

} // namespace
} // namespace brindlemoor
