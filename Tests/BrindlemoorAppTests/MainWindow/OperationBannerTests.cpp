// The stopped-operation banner on real repositories: a cherry-pick stopped on one conflicted file
// opens the resolver from "Resolve…" and offers Skip; a merge of three conflicted files lists them in
// a menu, never offers Skip, and continues once they are resolved. Rendered narrow and wide.

#include "MainWindow/OperationBanner.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Both tests run in the same order: diverge() builds the history, start() opens it with no
// operation under way, a git command run outside the app stops on conflicts, and refresh() lets
// the state notice. The banner is then judged by its widgets and by the signals it causes.
class OperationBannerOnRepository : public test::RepositoryStateFixture {
protected:
    // Expects the commits to exist already, so the first refresh reads a finished history and the
    // banner starts out with nothing to show.
    void start()
    {
        state = harness.started();
        test::showRepository(*state, repository.path());
        refresh();
        banner = OperationBanner::makeHosted(*state, harness.confirmer, nullptr);
        banner->resize(900, OperationBanner::shownHeight);
    }
    // The banner is created with a null parent, so the fixture deletes it itself. TearDown runs
    // before the fixture's members are destroyed, and deleting null is harmless if start() was
    // never reached.
    void TearDown() override { delete banner; }
    // A failed ASSERT returns from this helper only; the calling test carries on.
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }
    // Changes each path one way on a new branch and another way here.
    void diverge(const QStringList &paths)
    {
        // The shared "base" line gives both branches a common ancestor. Each side then rewrites
        // that same line, so git cannot merge any of the paths by itself.
        for (const QString &path : paths)
            repository.writeFile(path, "base\n");
        repository.commitAll(QStringLiteral("base"));
        here = repository.currentBranch();
        repository.commitOnNewBranch(QStringLiteral("other"), paths, "theirs\n", QStringLiteral("theirs"));
        for (const QString &path : paths)
            repository.writeFile(path, "ours\n");
        repository.commitAll(QStringLiteral("ours"));
    }

    OperationBanner *banner = nullptr;
    QString here;
};

TEST_F(OperationBannerOnRepository, AStoppedCherryPickOpensItsOneConflictAndOffersSkip)
{
    diverge({QStringLiteral("a.txt")});
    start();
    QSignalSpy visibility(banner, &OperationBanner::visibilityChanged);
    EXPECT_FALSE(banner->shownOperation().has_value());
    // A non-zero exit is the wanted result: git stops at the conflict and leaves the cherry-pick
    // pending.
    EXPECT_NE(repository.gitAtNextDate({QStringLiteral("cherry-pick"), QStringLiteral("other")}).exitCode, 0);
    refresh();
    ASSERT_TRUE(eventually([&] { return banner->shownOperation().has_value(); }));
    // Exactly one change proves the banner appeared without flickering, and guards the indexing
    // below.
    ASSERT_EQ(visibility.size(), 1);
    EXPECT_TRUE(visibility[0][0].toBool());
    EXPECT_EQ(banner->titleText(), QStringLiteral("Cherry-Pick in progress"));
    EXPECT_TRUE(banner->shownDetailText().startsWith(QStringLiteral("1 conflicted file — resolve, then Continue. Applying ")));
    // isVisibleTo asks whether the button would show if the banner did, so the answer does not
    // depend on the banner being on screen.
    EXPECT_TRUE(banner->resolveButton()->isVisibleTo(banner));
    // With a single conflict there is no menu, so the click further down requests the resolver
    // directly.
    EXPECT_EQ(banner->resolveButton()->menu(), nullptr);
    EXPECT_TRUE(banner->skipButton()->isVisibleTo(banner));
    EXPECT_FALSE(banner->continueButton()->isEnabled());
    EXPECT_EQ(banner->abortButton()->toolTip(), QStringLiteral("Return to the state before the cherry-pick started (undoable)"));
    test::saveScreens(*banner, QStringLiteral("operation-banner-cherry-pick"), QSize(900, OperationBanner::shownHeight));
    test::saveScreens(*banner, QStringLiteral("operation-banner-cherry-pick"), QSize(300, OperationBanner::shownHeight));

    QSignalSpy requests(&state->operations(), &OperationsState::conflictResolverRequested);
    banner->resolveButton()->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toString(), QStringLiteral("a.txt"));
}

TEST_F(OperationBannerOnRepository, AMergeListsItsConflictsNeverSkipsAndContinuesOnceTheyAreResolved)
{
    // The second name holds an ampersand, which Qt menus treat as a mnemonic marker; the third
    // lies in a subfolder.
    const QStringList paths{QStringLiteral("a.txt"), QStringLiteral("b & c.txt"), QStringLiteral("z/d.txt")};
    diverge(paths);
    start();
    EXPECT_NE(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("other")}).exitCode, 0);
    refresh();
    ASSERT_TRUE(eventually([&] { return banner->shownOperation().has_value(); }));
    EXPECT_EQ(banner->titleText(), QStringLiteral("Merge in progress"));
    EXPECT_TRUE(banner->shownDetailText().startsWith(QStringLiteral("3 conflicted files — resolve, then Continue.")));
    EXPECT_FALSE(banner->skipButton()->isVisibleTo(banner));
    QMenu *menu = banner->resolveButton()->menu();
    ASSERT_TRUE(menu);
    QStringList listed;
    for (QAction *item : menu->actions())
        listed.append(item->text());
    // Doubling the ampersand makes the menu draw a literal one, so "b & c.txt" is listed as "b &&
    // c.txt".
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b && c.txt"), QStringLiteral("z/d.txt")}));
    QSignalSpy requests(&state->operations(), &OperationsState::conflictResolverRequested);
    menu->actions()[1]->trigger();
    ASSERT_EQ(requests.size(), 1);
    // The request must carry the real path, not the escaped menu label.
    EXPECT_EQ(requests[0][0].toString(), QStringLiteral("b & c.txt"));
    test::saveScreens(*banner, QStringLiteral("operation-banner-merge"), QSize(900, OperationBanner::shownHeight));

    for (const QString &path : paths) {
        repository.writeFile(path, "resolved\n");
        // Rewriting the file is not enough: git counts a path as conflicted until it is staged.
        // The "--" keeps the path from being read as an option.
        repository.git({QStringLiteral("add"), QStringLiteral("--"), path});
    }
    refresh();
    ASSERT_TRUE(eventually([&] { return banner->continueButton()->isEnabled(); }));
    EXPECT_FALSE(banner->resolveButton()->isVisibleTo(banner));
    EXPECT_EQ(banner->continueButton()->toolTip(), QStringLiteral("Commit the resolution and continue"));
    // Created only now, so it records the banner hiding and not its earlier appearance.
    QSignalSpy visibility(banner, &OperationBanner::visibilityChanged);
    banner->continueButton()->click();
    EXPECT_EQ(test::actionOutcome(*state, QStringLiteral("Continue Merge")), QStringLiteral("Continue Merge succeeded"))
        << state->lastError->value_or(QString()).toStdString();
    ASSERT_TRUE(eventually([&] { return !visibility.isEmpty(); }));
    EXPECT_FALSE(visibility.last()[0].toBool());
    EXPECT_FALSE(banner->isVisible());
    // %p prints the abbreviated parent hashes separated by spaces. Two pieces mean a true merge
    // commit; an ordinary commit would give one.
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%p")}).split(' ').size(), 2);
}

} // namespace
} // namespace brindlemoor
