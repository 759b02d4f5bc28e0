// The worktrees workspace over a repository with a dirty linked worktree, a detached one and one
// whose folder is gone: the current marker, the pills, the buttons, removal behind its question
// (Return answers Cancel), switching, and the screen rendered.

#include "Workspaces/WorktreesView.h"
#include "Workspaces/WorkspaceRows.h"
#include "State/Session/SessionState.h"
#include "State/SafetyConfirmations.h"
#include "State/WorkspaceActions.h"
#include "Theme/SharedWidgets.h"

#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "TestRepository.h"
#include "Support/TemporaryDirectory.h"

#include "Platform/FilePaths.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class Worktrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        linked.emplace(repository.addWorktree(QStringLiteral("feature")));
        linked->writeFile(QStringLiteral("dirty.txt"), "x\n");
        detachedPath = standardizedPath(folder.filePath(QStringLiteral("detached-worktree")));
        repository.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--detach"), detachedPath});
        missingPath = standardizedPath(folder.filePath(QStringLiteral("missing-worktree")));
        repository.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-b"), QStringLiteral("gone"), missingPath});
        QDir(missingPath).removeRecursively();

        state = harness.make();
        test::showRepository(*state, repository.path());
        ASSERT_TRUE(test::refreshes(*state));
        view = std::make_unique<WorktreesView>(*state, harness.confirmer);
        view->resize(860, 420);
        settle();
    }
    void settle() const { QCoreApplication::processEvents(); }
    [[nodiscard]] QWidget *row(const QString &path) const { return view->findChild<WorkspaceRowList *>()->row(path); }
    [[nodiscard]] QStringList pills(const QString &path) const
    {
        QStringList texts;
        for (const Pill *badge : row(path)->findChildren<Pill *>())
            texts.append(badge->text());
        return texts;
    }
    [[nodiscard]] QString headerTitle() const
    {
        for (const QLabel *label : view->findChildren<QLabel *>())
            if (label->text().startsWith(QStringLiteral("Worktrees (")))
                return label->text();
        return {};
    }

    test::TemporaryDirectory folder{QStringLiteral("worktrees")};
    test::TestRepository repository = test::TestRepository::init();
    std::optional<test::TestRepository> linked;
    QString detachedPath;
    QString missingPath;
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<WorktreesView> view;
};

TEST_F(Worktrees, RowsMarkTheCurrentOneAndShowBranchDetachedAndDirtyPills)
{
    const QString main = standardizedPath(repository.path());
    const QString feature = standardizedPath(linked->path());
    EXPECT_EQ(view->findChild<WorkspaceRowList *>()->ids(), (QStringList{main, feature, detachedPath, missingPath}));
    EXPECT_EQ(headerTitle(), QStringLiteral("Worktrees (4)"));
    EXPECT_TRUE(row(main)->findChild<QLabel *>(QStringLiteral("currentIcon")));
    EXPECT_TRUE(row(main)->findChildren<QPushButton *>().isEmpty());
    EXPECT_TRUE(row(feature)->findChild<QLabel *>(QStringLiteral("folderIcon")));
    EXPECT_EQ(row(feature)->findChildren<QPushButton *>().size(), 2);
    EXPECT_EQ(pills(detachedPath), QStringList{QStringLiteral("DETACHED")});
    // Before a summary refresh no row has a dirty pill.
    EXPECT_EQ(pills(feature), QStringList{QStringLiteral("feature")});

    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->session().refreshWorktreeSummaries(std::move(done)); }));
    settle();
    EXPECT_EQ(pills(feature), (QStringList{QStringLiteral("feature"), QStringLiteral("1 dirty")}));
    EXPECT_EQ(pills(main), QStringList{repository.currentBranch()});
    // A clean worktree and one whose folder is gone show no dirty pill.
    EXPECT_EQ(pills(detachedPath), QStringList{QStringLiteral("DETACHED")});
    EXPECT_EQ(pills(missingPath), QStringList{QStringLiteral("gone")});
    EXPECT_TRUE(test::unnamedControls(*view).isEmpty()) << test::unnamedControls(*view).join(QLatin1Char('\n')).toStdString();

    QSignalSpy added(view.get(), &WorktreesView::addWorktreeRequested);
    view->findChild<QPushButton *>(QStringLiteral("addWorktreeButton"))->click();
    EXPECT_EQ(added.size(), 1);
}

TEST_F(Worktrees, RemovalAsksWithCancelOnReturnAndRemovesOnlyAfterRemoveWorktree)
{
    const Alert alert = SafetyConfirmations::worktreeRemovalAlert(detachedPath);
    EXPECT_EQ(alert.message, QStringLiteral("Remove worktree \u201Cdetached-worktree\u201D?"));
    EXPECT_TRUE(alert.informativeText.startsWith(detachedPath + QStringLiteral("\n\nThe worktree directory is deleted")));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Remove Worktree"), QStringLiteral("Cancel")}));
    EXPECT_EQ(alert.defaultButton, 1);

    harness.confirmer->answers = {1};
    row(detachedPath)->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    settle();
    EXPECT_TRUE(QFileInfo::exists(detachedPath));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));

    harness.confirmer->answers = {0};
    row(detachedPath)->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
    ASSERT_TRUE(eventually([&] {
        settle();
        return state->statusMessage.get() == QStringLiteral("Remove Worktree succeeded") && !row(detachedPath);
    }));
    EXPECT_FALSE(QFileInfo::exists(detachedPath));

    // A worktree with changes is refused without force, and the status says so.
    harness.confirmer->answers = {0};
    row(standardizedPath(linked->path()))->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Remove Worktree failed"); }));
    EXPECT_TRUE(QFileInfo::exists(linked->filePath(QStringLiteral("dirty.txt"))));
}

TEST_F(Worktrees, SwitchHereMakesTheChosenWorktreeTheCurrentRow)
{
    const QString feature = standardizedPath(linked->path());
    row(feature)->findChild<QPushButton *>(QStringLiteral("switchButton"))->click();
    ASSERT_TRUE(eventually([&] {
        settle();
        return state->session().currentWorktreeRoot() == feature && row(feature) &&
               row(feature)->findChild<QLabel *>(QStringLiteral("currentIcon"));
    }));
    EXPECT_TRUE(row(feature)->findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(state->navBackStack->size(), 1);
    EXPECT_TRUE(row(standardizedPath(repository.path()))->findChild<QPushButton *>(QStringLiteral("switchButton")));
}

TEST_F(Worktrees, Rendered)
{
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->session().refreshWorktreeSummaries(std::move(done)); }));
    settle();
    for (const QSize size : {QSize(860, 420), QSize(520, 320)})
        EXPECT_EQ(test::saveScreens(*view, QStringLiteral("worktrees"), size).size(), 2);
}

} // namespace
} // namespace brindlemoor
