// The window's push and branch commands against a repository with a local bare remote: the push
// sheet with and without a lease, the force-push question, the branch pickers for switch, merge and
// rebase, the new-branch sheet, publish and push of a chosen branch, what a detached and an unborn
// HEAD show, and that the window shows one sheet at a time.

#include "Commands/CommandRegistry.h"
#include "Commands/BranchCommands.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "Sheets/BranchPickerSheet.h"
#include "Sheets/NewBranchSheet.h"
#include "Sheets/PushSheet.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class BranchSheets : public test::PushedWindowFixture {
protected:
    void SetUp() override
    {
        PushedWindowFixture::SetUp();
        branch = repository.currentBranch();
        openWindow();
    }
    // Opens the push sheet and pushes with a lease from it.
    void pushWithLeaseFromSheet()
    {
        window->run(CommandId::pushWithOptions);
        auto *sheet = shown<PushSheet>();
        ASSERT_TRUE(sheet);
        sheet->modeChooser()->setCurrentIndex(sheet->modeChooser()->findData(int(PushForceMode::forceWithLease)));
        sheet->confirmButton()->click();
    }
    template <typename Sheet>
    Sheet *shown()
    {
        return qobject_cast<Sheet *>(window->sheets()->activeSheet());
    }
    [[nodiscard]] QString remoteTip() const { return remote->gitText({QStringLiteral("rev-parse"), branch}); }

    QString branch;
};

TEST_F(BranchSheets, PushSheetPushesAndForcesWithALeaseAfterTheSheetIsGone)
{
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("unpushed"));
    refresh();
    window->run(CommandId::pushWithOptions);
    auto *sheet = shown<PushSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->remoteChooser()->currentText(), QStringLiteral("origin"));
    EXPECT_FALSE(sheet->upstreamBox()->isChecked());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(outcome(QStringLiteral("Push")), QStringLiteral("Push succeeded"));
    EXPECT_EQ(remoteTip(), repository.headOid());

    // A rewritten pushed commit goes out with a lease on what the remote had.
    repository.git({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("-m"), QStringLiteral("reworded")});
    refresh();
    pushWithLeaseFromSheet();
    EXPECT_EQ(outcome(QStringLiteral("Force Push (Lease)")), QStringLiteral("Force Push (Lease) succeeded"));
    EXPECT_EQ(remoteTip(), repository.headOid());

    // Someone else pushed meanwhile: the lease refuses and the window says why.
    const QString theirs = pushFromElsewhere(branch, QStringLiteral("theirs"));
    repository.git({QStringLiteral("fetch"), QStringLiteral("origin")});
    repository.git({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("-m"), QStringLiteral("mine")});
    refresh();
    pushWithLeaseFromSheet();
    EXPECT_EQ(outcome(QStringLiteral("Force Push (Lease)")), QStringLiteral("Force Push (Lease) failed"));
    EXPECT_TRUE(state->lastError.get().value_or(QString()).contains(QStringLiteral("Someone else may have pushed")));
    EXPECT_EQ(remoteTip(), theirs);
}

TEST_F(BranchSheets, ForcePushWithLeaseAsksFirstAndCancelChangesNothing)
{
    repository.git({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("-m"), QStringLiteral("reworded")});
    refresh();
    const QString before = remoteTip();
    const QString status = state->statusMessage.get();
    harness.confirmer->answers = {1};
    window->run(CommandId::forcePushWithLease);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message,
              QStringLiteral("Force push '") + branch + QStringLiteral("' with --force-with-lease?"));
    EXPECT_EQ(harness.confirmer->alerts[0].buttons, (QStringList{QStringLiteral("Force Push"), QStringLiteral("Cancel")}));
    EXPECT_EQ(harness.confirmer->alerts[0].cancelButton, 1);
    EXPECT_EQ(state->statusMessage.get(), status);
    EXPECT_EQ(remoteTip(), before);

    harness.confirmer->answers = {0};
    window->run(CommandId::forcePushWithLease);
    EXPECT_EQ(outcome(QStringLiteral("Force Push (lease)")), QStringLiteral("Force Push (lease) succeeded"));
    EXPECT_EQ(remoteTip(), repository.headOid());

    harness.confirmer->answers = {0};
    BranchCommands::forcePushWithLeaseFromSidebar(window->commands());
    EXPECT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Force Push with Lease?"));
    EXPECT_EQ(outcome(QStringLiteral("Force Push (--force-with-lease)")),
              QStringLiteral("Force Push (--force-with-lease) succeeded"));
}

TEST_F(BranchSheets, PickersOfferTheirBranchesAndRunTheirOperation)
{
    repository.createBranch(QStringLiteral("topic"));
    repository.createBranch(QStringLiteral("old"));
    repository.git({QStringLiteral("config"), QStringLiteral("--add"), QStringLiteral("brindlemoor.archived"), QStringLiteral("old")});
    repository.git({QStringLiteral("fetch"), QStringLiteral("origin")});
    refresh();

    window->run(CommandId::switchBranch);
    auto *picker = shown<BranchPickerSheet>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Switch Branch"));
    EXPECT_EQ(picker->shownNames(), QStringList{QStringLiteral("topic")});
    window->run(CommandId::mergeBranch);
    picker = shown<BranchPickerSheet>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Merge Branch into '") + branch + QLatin1Char('\''));
    EXPECT_EQ(picker->shownNames(), (QStringList{QStringLiteral("topic"), QStringLiteral("origin/") + branch}));
    QTest::keyClick(picker->filterField(), Qt::Key_Escape);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);

    window->run(CommandId::switchBranch);
    picker = shown<BranchPickerSheet>();
    ASSERT_TRUE(picker);
    QTest::keyClick(picker->filterField(), Qt::Key_Return);
    EXPECT_EQ(outcome(QStringLiteral("Switch to topic")), QStringLiteral("Switch to topic succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("topic"));

    // On topic, a commit of its own; merging the branch it came from is then a fast-forward-free merge.
    repository.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("on topic"));
    repository.checkout(branch);
    repository.commitFile(QStringLiteral("m.txt"), "m\n", QStringLiteral("on main"));
    repository.checkout(QStringLiteral("topic"));
    refresh();
    window->run(CommandId::mergeBranch);
    picker = shown<BranchPickerSheet>();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->filterField(), branch);
    picker->list()->setCurrentRow(picker->shownNames().indexOf(branch));
    picker->confirmButton()->click();
    EXPECT_EQ(outcome(QStringLiteral("Merge ") + branch), QStringLiteral("Merge ") + branch + QStringLiteral(" succeeded"));
    EXPECT_EQ(repository.readFile(QStringLiteral("m.txt")), "m\n");
}

TEST_F(BranchSheets, RebaseAsksOnlyWhenPushedCommitsWouldBeRewritten)
{
    repository.createBranch(QStringLiteral("base"));
    repository.checkout(QStringLiteral("base"));
    repository.commitFile(QStringLiteral("base.txt"), "b\n", QStringLiteral("base moves"));
    repository.checkout(branch);
    repository.commitFile(QStringLiteral("pushed.txt"), "p\n", QStringLiteral("pushed"));
    repository.git({QStringLiteral("push"), QStringLiteral("origin"), branch});
    repository.commitFile(QStringLiteral("local.txt"), "l\n", QStringLiteral("local only"));
    refresh();
    const auto rebaseOntoBase = [&] {
        window->run(CommandId::rebaseBranch);
        auto *picker = shown<BranchPickerSheet>();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Rebase '") + branch + QStringLiteral("' Onto Branch"));
        QTest::keyClicks(picker->filterField(), QStringLiteral("base"));
        QTest::keyClick(picker->filterField(), Qt::Key_Return);
    };
    // The pushed commit would be rewritten: asked, declined, nothing runs.
    harness.confirmer->answers = {1};
    const QString head = repository.headOid();
    rebaseOntoBase();
    EXPECT_TRUE(eventually([&] { return harness.confirmer->alerts.size() == 1; }));
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    QTest::qWait(0);
    EXPECT_EQ(repository.headOid(), head);

    // Once the branch holds nothing pushed beyond the base, no question is asked.
    remote->git({QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/heads/") + branch});
    repository.git({QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("origin")});
    refresh();
    rebaseOntoBase();
    EXPECT_EQ(outcome(QStringLiteral("Rebase onto base")), QStringLiteral("Rebase onto base succeeded"));
    EXPECT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(repository.readFile(QStringLiteral("base.txt")), "b\n");
}

TEST_F(BranchSheets, NewBranchSheetCreatesAndPublishesABranch)
{
    window->run(CommandId::newBranch);
    auto *sheet = shown<NewBranchSheet>();
    ASSERT_TRUE(sheet);
    // A refused name never reaches git: Return does nothing and the sheet stays.
    QTest::keyClicks(sheet->nameField(), QStringLiteral("-bad"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(window->sheets()->activeSheet(), sheet);
    sheet->nameField()->setText(QStringLiteral("feature/x"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(window->sheets()->activeSheet(), nullptr);
    EXPECT_EQ(outcome(QStringLiteral("Create branch feature/x")), QStringLiteral("Create branch feature/x succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("feature/x"));

    // A payload of another shape does nothing; the pair publishes with an upstream.
    const QString status = state->statusMessage.get();
    BranchCommands::publishBranch(window->commands(), QVariant(QStringLiteral("feature/x")));
    BranchCommands::pushBranch(window->commands(), QVariant(QStringList{QStringLiteral("feature/x"), QStringLiteral("origin")}));
    EXPECT_EQ(state->statusMessage.get(), status);
    BranchCommands::publishBranch(window->commands(), QVariant(QStringList{QStringLiteral("feature/x"), QStringLiteral("origin")}));
    EXPECT_EQ(outcome(QStringLiteral("Publish feature/x to origin")),
              QStringLiteral("Publish feature/x to origin succeeded"));
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("@{upstream}")}),
              QStringLiteral("origin/feature/x"));
    BranchCommands::pushBranch(window->commands(),
        QVariant(QStringList{QStringLiteral("feature/x"), QStringLiteral("origin"), QStringLiteral("copy")}));
    EXPECT_EQ(outcome(QStringLiteral("Push feature/x \u2192 origin/copy")),
              QStringLiteral("Push feature/x \u2192 origin/copy succeeded"));
    EXPECT_EQ(remote->gitText({QStringLiteral("rev-parse"), QStringLiteral("copy")}), repository.headOid());

    // Unchecked, the branch is made where HEAD is and HEAD stays.
    window->run(CommandId::newBranch);
    sheet = shown<NewBranchSheet>();
    ASSERT_TRUE(sheet);
    sheet->nameField()->setText(QStringLiteral("later"));
    sheet->checkoutBox()->setChecked(false);
    sheet->confirmButton()->click();
    EXPECT_EQ(outcome(QStringLiteral("Create branch later")), QStringLiteral("Create branch later succeeded"));
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("feature/x"));
}

TEST_F(BranchSheets, DetachedAndUnbornHeadsAreNamedHeadAndOneSheetShowsAtATime)
{
    repository.git({QStringLiteral("switch"), QStringLiteral("--detach")});
    refresh();
    window->run(CommandId::pushWithOptions);
    QPointer<QDialog> push = window->sheets()->activeSheet();
    ASSERT_TRUE(qobject_cast<PushSheet *>(push));
    bool named = false;
    for (const QWidget *child : push->findChildren<QWidget *>())
        named = named || child->accessibleName() == QStringLiteral("Push 'HEAD'");
    EXPECT_TRUE(named);
    window->run(CommandId::rebaseBranch);
    EXPECT_TRUE(eventually([&] { return push.isNull() || !push->isVisible(); }));
    auto *picker = shown<BranchPickerSheet>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Rebase 'HEAD' Onto Branch"));
    EXPECT_TRUE(picker->shownNames().contains(branch));

    // A lease on a detached HEAD is refused before git pushes anything.
    harness.confirmer->answers = {0};
    window->run(CommandId::forcePushWithLease);
    EXPECT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Force push 'HEAD' with --force-with-lease?"));
    EXPECT_EQ(outcome(QStringLiteral("Force Push (lease)")), QStringLiteral("Force Push (lease) failed"));

    test::TestRepository unborn = test::TestRepository::init();
    openWindow(unborn.path());
    window->run(CommandId::newBranch);
    ASSERT_TRUE(shown<NewBranchSheet>());
    window->run(CommandId::pushWithOptions);
    auto *sheet = shown<PushSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    window->run(CommandId::switchBranch);
    picker = shown<BranchPickerSheet>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->shownNames().isEmpty());
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
}

} // namespace
} // namespace brindlemoor
