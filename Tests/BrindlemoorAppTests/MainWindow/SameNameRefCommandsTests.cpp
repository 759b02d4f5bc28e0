// Refs whose names git could read as another ref: a branch and a tag both named "stable", a local
// branch "origin/x" beside the remote branch of that name, and a remote "team/a" whose name holds a
// "/". Each command of the sidebar, the palette, the branch sheets and compare runs through real git,
// and git then shows that it acted on the ref the person chose.

#include "Commands/CommandRegistry.h"
#include "Commands/RepositoryCommands.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "Commands/SidebarMenuItems.h"
#include "MainWindow/SidebarOutline.h"
#include "Models/SidebarNodes.h"
#include "Palette/PaletteCommand.h"
#include "Sheets/BranchPickerSheet.h"
#include "State/AppState.h"
#include "State/Compare/CompareState.h"
#include "State/History/HistoryState.h"
#include "State/PullRequests/PullRequestsState.h"
#include "State/RefActions.h"
#include "State/WindowActions.h"
#include "State/Session/SessionState.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "QStringPrinter.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class SameNameRefs : public test::WindowFixture {
protected:
    void SetUp() override
    {
        first = repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        main = repository.currentBranch();
        origin = std::make_unique<test::TestRepository>(repository.addBareRemote());
        repository.git({QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("HEAD")});
        team = std::make_unique<test::TestRepository>(repository.addBareRemote(QStringLiteral("team/a")));

        // origin/x on the remote holds a commit the local branch "origin/x" lacks.
        repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("x")});
        remoteX = repository.commitFile(QStringLiteral("x.txt"), "x\n", QStringLiteral("on x"));
        repository.git({QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("x")});
        repository.checkout(main);
        repository.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("x")});
        repository.createBranch(QStringLiteral("origin/x"));
        repository.createBranch(QStringLiteral("origin/") + main);

        // The branch "stable" is a commit ahead of the tag "stable".
        repository.createBranch(QStringLiteral("stable"));
        repository.checkout(QStringLiteral("stable"));
        stable = repository.commitFile(QStringLiteral("b.txt"), "two\n", QStringLiteral("second"));
        repository.checkout(main);
        repository.git({QStringLiteral("tag"), QStringLiteral("stable")});

        repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        teamY = repository.commitFile(QStringLiteral("y.txt"), "y\n", QStringLiteral("on y"));
        repository.git({QStringLiteral("push"), QStringLiteral("team/a"), QStringLiteral("HEAD:refs/heads/y")});
        repository.checkout(main);
        repository.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("team/a")});

        state = harness.started();
        test::showRepository(*state, repository.path());
        window = std::make_unique<MainWindowController>(state.get());
        window->commands().setConfirmer(harness.confirmer);
        refresh();
    }
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
        QCoreApplication::processEvents();
    }
    SidebarMenuEntry entryTitled(const QString &key, const QString &title)
    {
        return test::sidebarMenuEntry(*window, key, title);
    }
    // Chooses the item as the menu shows it.
    void trigger(const QString &key, const QString &title) { test::chooseSidebarItem(*window, key, title); }
    // Chooses the item and waits for the action of that title.
    void choose(const QString &key, const QString &title, const QString &action)
    {
        trigger(key, title);
        EXPECT_EQ(outcome(action), action + QStringLiteral(" succeeded")) << state->lastError.get().value_or(QString()).toStdString();
    }
    void typeIntoDialog(const QString &text)
    {
        QDialog *dialog = test::waitForShownWindow<QDialog>(5000);
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->focusWidget(), text);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    }
    void runPalette(const QString &title, const QString &action)
    {
        for (const PaletteCommand &command : RepositoryCommands::paletteCommands(window->commands())) {
            if (command.title == title) {
                command.action();
                EXPECT_EQ(outcome(action), action + QStringLiteral(" succeeded"));
                return;
            }
        }
        ADD_FAILURE() << "no palette command " << title.toStdString();
    }
    QString outcome(const QString &title) { return test::actionOutcome(*state, title); }
    QString tip(const test::TestRepository &where, const QString &ref) const
    {
        const test::GitOutput out = where.gitAllowingFailure(
            {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), ref + QStringLiteral("^{commit}")});
        return out.exitCode == 0 ? QString::fromUtf8(out.out).trimmed() : QString();
    }
    // The branch HEAD is on; empty while it is detached.
    QString head() const
    {
        return QString::fromUtf8(
                   repository.gitAllowingFailure({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")}).out)
            .trimmed();
    }
    std::optional<RefComparison> compared(const QString &base, const QString &headRef)
    {
        std::optional<RefComparison> result;
        EXPECT_TRUE(test::finishes([&](std::function<void()> done) {
            state->compare().compareRefs(base, headRef, RefCompareMode::twoDot,
                                         [&result, done](const EngineOutcome<RefComparison> &answer) {
                                             result = answer.value;
                                             done();
                                         });
        }));
        return result;
    }
    static QString local(const QString &branch) { return QStringLiteral("local:br:refs/heads/") + branch; }
    static QString remote(const QString &branch) { return QStringLiteral("remote:br:refs/remotes/") + branch; }

    QString main;
    QString first;
    QString stable;
    QString remoteX;
    QString teamY;
    std::unique_ptr<test::TestRepository> origin;
    std::unique_ptr<test::TestRepository> team;
};

TEST_F(SameNameRefs, TheRefsAreListedByTheirOwnNames)
{
    QStringList branches;
    for (const BranchInfo &branch : state->session().branches.get())
        branches.append(branch.fullRefName + QLatin1Char('=') + branch.name);
    branches.sort();
    EXPECT_EQ(branches, (QStringList{QStringLiteral("refs/heads/") + main + QLatin1Char('=') + main,
                                     QStringLiteral("refs/heads/origin/") + main + QStringLiteral("=origin/") + main,
                                     QStringLiteral("refs/heads/origin/x=origin/x"),
                                     QStringLiteral("refs/heads/stable=stable"),
                                     QStringLiteral("refs/remotes/origin/") + main + QStringLiteral("=origin/") + main,
                                     QStringLiteral("refs/remotes/origin/x=origin/x"),
                                     QStringLiteral("refs/remotes/team/a/") + main + QStringLiteral("=team/a/") + main,
                                     QStringLiteral("refs/remotes/team/a/y=team/a/y")}));
    ASSERT_EQ(state->session().tags.get().size(), 1);
    EXPECT_EQ(state->session().tags.get().first().name, QStringLiteral("stable"));
    for (const BranchInfo &branch : state->session().branches.get()) {
        if (branch.name == main && !branch.isRemote) {
            EXPECT_EQ(branch.upstreamName, QStringLiteral("origin/") + main);
        }
    }

    // The pull request's targets are the remote's branches, each published.
    const QStringList targets = state->pullRequests().pullRequestTargetBranchNames();
    EXPECT_TRUE(targets.contains(main)) << targets.join(u',').toStdString();
    EXPECT_TRUE(targets.contains(QStringLiteral("x")));
    EXPECT_TRUE(state->pullRequests().isBranchPublished(main));
}

TEST_F(SameNameRefs, TheBranchAndTheTagOfOneNameEachActAsThemselves)
{
    // Compare reads the branch's name as the branch and offers the tag by its full ref.
    const SidebarMenuEntry branchCompare = entryTitled(local(QStringLiteral("stable")), QStringLiteral("Compare \"stable\" with HEAD…"));
    const SidebarMenuEntry tagCompare = entryTitled(QStringLiteral("tag:stable"), QStringLiteral("Compare \"stable\" with HEAD…"));
    EXPECT_EQ(branchCompare.payload.text, QStringLiteral("stable"));
    EXPECT_EQ(tagCompare.payload.text, QStringLiteral("refs/tags/stable"));
    for (const auto &[text, oid] : {std::pair(branchCompare.payload.text, stable), std::pair(tagCompare.payload.text, first)}) {
        const std::optional<RefComparison> comparison = compared(QStringLiteral("HEAD"), text);
        ASSERT_TRUE(comparison) << text.toStdString();
        EXPECT_EQ(comparison->headOID, oid) << text.toStdString();
        EXPECT_EQ(comparison->head, text);
    }
    EXPECT_EQ(entryTitled(QStringLiteral("tag:stable"), QStringLiteral("Reveal in History")).payload.text, QStringLiteral("refs/tags/stable"));

    choose(local(QStringLiteral("stable")), QStringLiteral("Checkout \"stable\""), QStringLiteral("Switch to stable"));
    EXPECT_EQ(head(), QStringLiteral("refs/heads/stable"));
    runPalette(QStringLiteral("Switch Branch: ") + main, QStringLiteral("Switch to ") + main);
    EXPECT_EQ(head(), QStringLiteral("refs/heads/") + main);

    choose(QStringLiteral("tag:stable"), QStringLiteral("Push Tag \"stable\" to \"origin\""), QStringLiteral("Push tag stable"));
    EXPECT_EQ(tip(*origin, QStringLiteral("refs/tags/stable")), first);
    choose(local(QStringLiteral("stable")), QStringLiteral("Publish \"stable\" to \"origin\"…"),
           QStringLiteral("Publish stable to origin"));
    EXPECT_EQ(tip(*origin, QStringLiteral("refs/heads/stable")), stable);
    EXPECT_EQ(repository.gitText({QStringLiteral("config"), QStringLiteral("branch.stable.merge")}), QStringLiteral("refs/heads/stable"));

    choose(QStringLiteral("tag:stable"), QStringLiteral("Checkout Tag \"stable\" (Detached HEAD)"), QStringLiteral("Checkout stable"));
    EXPECT_EQ(head(), QString());
    EXPECT_EQ(repository.headOid(), first);
    choose(local(main), QStringLiteral("Checkout \"") + main + QLatin1Char('"'), QStringLiteral("Switch to ") + main);

    choose(local(QStringLiteral("stable")), QStringLiteral("Merge \"stable\" into HEAD"), QStringLiteral("Merge stable"));
    EXPECT_EQ(repository.headOid(), stable);

    // The pin is kept under the branch's own name, so it outlives the tag.
    choose(local(QStringLiteral("stable")), QStringLiteral("Pin \"stable\""), QStringLiteral("Pin stable"));
    harness.confirmer->answers = {0};
    choose(QStringLiteral("tag:stable"), QStringLiteral("Delete Tag \"stable\"…"), QStringLiteral("Delete tag stable"));
    EXPECT_EQ(tip(repository, QStringLiteral("refs/tags/stable")), QString());
    EXPECT_EQ(tip(repository, QStringLiteral("refs/heads/stable")), stable);
    refresh();
    const QList<BranchInfo> &branches = state->session().branches.get();
    EXPECT_TRUE(std::any_of(branches.begin(), branches.end(), [](const BranchInfo &branch) {
        return branch.fullRefName == QLatin1String("refs/heads/stable") && branch.isPinned;
    }));
}

TEST_F(SameNameRefs, RenameDeleteAndNewBranchesTakeTheBranchNotTheTag)
{
    window->show();
    const QString key = local(QStringLiteral("stable"));
    trigger(key, QStringLiteral("Create New Branch from \"stable\"…"));
    typeIntoDialog(QStringLiteral("from-stable"));
    EXPECT_EQ(outcome(QStringLiteral("Create branch from-stable")), QStringLiteral("Create branch from-stable succeeded"));
    EXPECT_EQ(tip(repository, QStringLiteral("refs/heads/from-stable")), stable);
    choose(local(main), QStringLiteral("Checkout \"") + main + QLatin1Char('"'), QStringLiteral("Switch to ") + main);
    refresh();

    // The history shown follows the rename, and falls back to HEAD once the branch is deleted.
    state->selectSection(WorkspaceSection::history(QStringLiteral("refs/heads/stable")));
    trigger(key, QStringLiteral("Rename \"stable\"…"));
    QDialog *dialog = test::waitForShownWindow<QDialog>();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_A, Qt::ControlModifier);
    typeIntoDialog(QStringLiteral("steady"));
    EXPECT_EQ(outcome(QStringLiteral("Rename stable → steady")), QStringLiteral("Rename stable → steady succeeded"));
    EXPECT_EQ(tip(repository, QStringLiteral("refs/heads/steady")), stable);
    EXPECT_EQ(tip(repository, QStringLiteral("refs/tags/stable")), first);
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::history(QStringLiteral("refs/heads/steady")));
    refresh();

    harness.confirmer->answers = {0};
    trigger(local(QStringLiteral("steady")), QStringLiteral("Delete \"steady\"…"));
    EXPECT_EQ(outcome(QStringLiteral("Delete steady")), QStringLiteral("\u201Csteady\u201D no longer exists; showing the history of HEAD."));
    EXPECT_EQ(tip(repository, QStringLiteral("refs/heads/steady")), QString());
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::history());
}

TEST_F(SameNameRefs, TheInspectorShowsTheRefsAtItsCommitAfterANewBranchAndARename)
{
    state->selectSection(WorkspaceSection::history());
    ASSERT_TRUE(eventually([&] { return !state->history().historyRows->isEmpty(); }));
    const auto row = std::find_if(state->history().historyRows->cbegin(), state->history().historyRows->cend(),
                                  [&](const CommitGraphRow &r) { return r.commit.oid() == first; });
    ASSERT_NE(row, state->history().historyRows->cend());
    const CommitGraphRow selected = *row;
    ASSERT_TRUE(test::finishes([&](auto done) { state->history().selectCommit(selected, done); }));
    const auto shownRefs = [&] {
        const std::optional<CommitDetail> &detail = state->history().selectedCommitDetail.get();
        return detail ? detail->decorations.join(u',') : QString();
    };
    ASSERT_FALSE(shownRefs().contains(QStringLiteral("fresh")));

    WindowActions::createBranch(*state, QStringLiteral("fresh"), false, first);
    EXPECT_EQ(outcome(QStringLiteral("Create branch fresh")), QStringLiteral("Create branch fresh succeeded"));
    EXPECT_TRUE(eventually([&] { return shownRefs().contains(QStringLiteral("fresh")); })) << shownRefs().toStdString();
    RefActions::renameBranch(*state, QStringLiteral("fresh"), QStringLiteral("renamed"));
    EXPECT_EQ(outcome(QStringLiteral("Rename fresh → renamed")), QStringLiteral("Rename fresh → renamed succeeded"));
    EXPECT_TRUE(eventually([&] { return shownRefs().contains(QStringLiteral("renamed")) && !shownRefs().contains(QStringLiteral("fresh")); }))
        << shownRefs().toStdString();
    EXPECT_EQ(state->history().selectedCommit.get()->commit.oid(), first);
}

TEST_F(SameNameRefs, ALocalBranchNamedLikeARemoteBranchIsNotTakenForIt)
{
    // The remote branch's own commands act on the remote and its branch.
    choose(remote(QStringLiteral("origin/x")), QStringLiteral("Fetch \"origin\""), QStringLiteral("Fetch origin"));
    choose(remote(QStringLiteral("origin/x")), QStringLiteral("Merge \"origin/x\" into HEAD"), QStringLiteral("Merge origin/x"));
    EXPECT_EQ(repository.headOid(), remoteX);
    choose(remote(QStringLiteral("origin/x")), QStringLiteral("Checkout & Track \"x\""), QStringLiteral("Checkout x"));
    EXPECT_EQ(head(), QStringLiteral("refs/heads/x"));
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--symbolic-full-name"), QStringLiteral("x@{upstream}")}),
              QStringLiteral("refs/remotes/origin/x"));

    // The local one is switched to and deleted as itself.
    choose(local(QStringLiteral("origin/x")), QStringLiteral("Checkout \"origin/x\""), QStringLiteral("Switch to origin/x"));
    EXPECT_EQ(head(), QStringLiteral("refs/heads/origin/x"));
    choose(local(main), QStringLiteral("Checkout \"") + main + QLatin1Char('"'), QStringLiteral("Switch to ") + main);
    harness.confirmer->answers = {0};
    choose(local(QStringLiteral("origin/x")), QStringLiteral("Delete \"origin/x\"…"), QStringLiteral("Delete origin/x"));
    EXPECT_EQ(tip(repository, QStringLiteral("refs/heads/origin/x")), QString());
    EXPECT_EQ(tip(repository, QStringLiteral("refs/remotes/origin/x")), remoteX);

    harness.confirmer->answers = {0};
    choose(remote(QStringLiteral("origin/x")), QStringLiteral("Delete Remote Branch \"origin/x\"…"),
           QStringLiteral("Delete remote origin/x"));
    EXPECT_EQ(tip(*origin, QStringLiteral("refs/heads/x")), QString());
}

TEST_F(SameNameRefs, TheMergeSheetAndARemoteWithASlashTakeTheRefChosen)
{
    // Two rows read "origin/x"; the remote one is merged.
    window->run(CommandId::mergeBranch);
    auto *picker = qobject_cast<BranchPickerSheet *>(window->sheets()->activeSheet());
    ASSERT_TRUE(picker);
    int remoteRow = -1;
    for (int row = 0; row < picker->list()->count(); ++row)
        if (picker->list()->item(row)->text() == QStringLiteral("origin/x") &&
            picker->list()->item(row)->data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", remote")))
            remoteRow = row;
    ASSERT_GE(remoteRow, 0);
    picker->list()->setCurrentRow(remoteRow);
    picker->confirmButton()->click();
    EXPECT_EQ(outcome(QStringLiteral("Merge origin/x")), QStringLiteral("Merge origin/x succeeded"));
    EXPECT_EQ(repository.headOid(), remoteX);

    const QString y = remote(QStringLiteral("team/a/y"));
    choose(y, QStringLiteral("Fetch \"team/a\""), QStringLiteral("Fetch team/a"));
    choose(y, QStringLiteral("Checkout & Track \"y\""), QStringLiteral("Checkout y"));
    EXPECT_EQ(repository.headOid(), teamY);
    EXPECT_EQ(repository.gitText({QStringLiteral("config"), QStringLiteral("branch.y.remote")}), QStringLiteral("team/a"));
    choose(local(main), QStringLiteral("Checkout \"") + main + QLatin1Char('"'), QStringLiteral("Switch to ") + main);
    harness.confirmer->answers = {0};
    choose(y, QStringLiteral("Delete Remote Branch \"team/a/y\"…"), QStringLiteral("Delete remote team/a/y"));
    EXPECT_EQ(tip(*team, QStringLiteral("refs/heads/y")), QString());
}

} // namespace
} // namespace brindlemoor
