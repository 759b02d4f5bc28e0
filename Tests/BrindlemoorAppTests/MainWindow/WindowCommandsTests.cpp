// The window's commands on a repository with a local bare remote: push, fetch, pull, stash (nothing
// to stash on a clean tree), pop and undo; continue, abort and skip of a stopped rebase behind their
// questions, and what continue and fetch say with nothing to act on; which menu items are enabled; the toolbar's repository items by mode and where the
// search field's text goes; loading more of the history while pages are left.

#include "Commands/CommandRegistry.h"
#include "MainWindow/ActivityBar.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/WindowToolbar.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Windows/DialogConfirmer.h"

#include "MainWindow/WindowFixture.h"
#include "Repository/GitRepositoryService.h"

#include "State/StateTestSupport.h"

#include "FakeFileManager.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Opens the window on a repository that already has a remote and a pushed branch, so each test can
// run commands at once.
class Commands : public test::PushedWindowFixture {
protected:
    // The base has to set up first, since openWindow needs the state and repository it prepares.
    void SetUp() override
    {
        PushedWindowFixture::SetUp();
        openWindow();
    }
    // Gives no value both when no status is loaded and when no operation is stopped. It reads the
    // state and not git, so after git is run directly a refresh must come first.
    [[nodiscard]] std::optional<RepositoryOperationKind> operationKind() const
    {
        const auto &status = state->session().status.get();
        return status && status->operation ? std::optional(status->operation->kind) : std::nullopt;
    }
};

// One continuous story on a single repository: each block starts from the commits and files the
// previous one left, so the order matters.
TEST_F(Commands, SyncStashPopAndUndo)
{
    const QString branch = repository.currentBranch();
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    window->run(CommandId::push);
    EXPECT_EQ(outcome(QStringLiteral("Push")), QStringLiteral("Push succeeded"));
    // Asks the bare remote itself, so the push is confirmed by what arrived there and not only by
    // the message.
    EXPECT_EQ(remote->gitText({QStringLiteral("rev-parse"), branch}), repository.headOid());

    // Someone else pushes; fetch sees it, pull brings it in.
    const QString theirs = pushFromElsewhere(branch, QStringLiteral("third"));
    // Taken before the fetch and pull, as the commit that the undo further down has to bring back.
    const QString beforePull = repository.headOid();
    // A fetch moves only origin's tracking branch. That branch is compared with the other side's
    // commit here, and the local head is compared only after the pull.
    window->run(CommandId::fetchAll);
    EXPECT_EQ(outcome(QStringLiteral("Fetch")), QStringLiteral("Fetch succeeded"));
    EXPECT_EQ(repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("origin/") + branch}), theirs);
    window->run(CommandId::pull);
    EXPECT_EQ(outcome(QStringLiteral("Pull")), QStringLiteral("Pull succeeded"));
    // Equal ids mean the branch moved straight to the other commit. A merge would have made a new
    // commit with an id of its own.
    EXPECT_EQ(repository.headOid(), theirs);

    // The pull was journaled, so undo takes the branch back.
    ASSERT_TRUE(state->operations().latestUndoLabel.get().has_value());
    // Copied before the undo runs, because the undo changes what the latest label is, while the
    // message still names the step that was taken back.
    const QString label = *state->operations().latestUndoLabel.get();
    window->run(CommandId::undoGit);
    // Waits for the message and for the activities to end, so the refresh and the check of the
    // head do not run while the undo is still working.
    EXPECT_TRUE(eventually([&] {
        return state->statusMessage.get() == QStringLiteral("Undid: ") + label && state->activeActivities.get().isEmpty();
    })) << state->statusMessage.get().toStdString();
    refresh();
    EXPECT_EQ(repository.headOid(), beforePull);

    // A clean tree has nothing to stash, and says so.
    repository.git({QStringLiteral("reset"), QStringLiteral("--hard")});
    // Loads the clean status into the state. The later block depends on it, as it changes files
    // without another refresh.
    refresh();
    window->run(CommandId::saveStash);
    EXPECT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("No local changes to stash"); }))
        << state->statusMessage.get().toStdString();
    EXPECT_TRUE(state->session().stashes.get().isEmpty());

    // Changed since the last refresh, which still calls the tree clean: git's answer counts.
    repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    // An untracked file is included because a plain git stash leaves such files behind. Its return
    // after the pop, together with the change to a.txt, shows that both were handled.
    repository.writeFile(QStringLiteral("new.txt"), "untracked\n");
    window->run(CommandId::saveStash);
    EXPECT_EQ(outcome(QStringLiteral("Stash Push")), QStringLiteral("Stash Push succeeded"));
    EXPECT_EQ(state->session().stashes.get().size(), 1);
    // The stash took the change away, so the file is back at its committed content, "one".
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "one\n");
    window->run(CommandId::popStash);
    EXPECT_EQ(outcome(QStringLiteral("Pop Latest Stash")), QStringLiteral("Pop Latest Stash succeeded"));
    // A pop removes the stash it has applied. An apply would bring back the same files but leave
    // the list at one.
    EXPECT_TRUE(state->session().stashes.get().isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "changed\n");
    EXPECT_EQ(repository.readFile(QStringLiteral("new.txt")), "untracked\n");
}

// Follows the wording of the undo button from an empty journal to a journaled stash, and then past
// an action that must not change it.
TEST_F(Commands, TheUndoItemAndButtonNameTheStepTheyTakeBack)
{
    window->show();
    QToolButton *button = nullptr;
    // Finds the button by its visible text, without stopping at the first hit; the assertion after
    // the loop covers the case that none matches.
    for (QToolButton *candidate : window->toolbar()->findChildren<QToolButton *>())
        if (candidate->text() == QStringLiteral("Undo"))
            button = candidate;
    ASSERT_TRUE(button);
    // Waits, since the button takes up a new label only after the state has changed. Accessible
    // name and tooltip must agree, the tooltip with the shortcut added: "Nothing to Undo
    // (Ctrl+Alt+Z)".
    const auto named = [&](const QString &title) {
        return eventually([&] {
            return button->accessibleName() == title && button->toolTip() == title + QStringLiteral(" (Ctrl+Alt+Z)");
        });
    };
    EXPECT_TRUE(named(QStringLiteral("Nothing to Undo")));
    EXPECT_FALSE(button->isEnabled());

    // Committed first, so that the later writes are changes to two tracked files and the stash is
    // given two paths.
    repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("b"));
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    repository.writeFile(QStringLiteral("b.txt"), "b more\n");
    refresh();
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) {
        state->operations().stashPathsUndoable({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, std::nullopt,
                                               std::move(done));
    }));
    // Read before the apply below. The button is then compared with this earlier label, which
    // fails if the apply has put a step of its own on top.
    const QString label = state->operations().latestUndoLabel->value_or(QString());
    ASSERT_FALSE(label.isEmpty());
    // An apply is not journaled: what undo would take back is still the stash, and everything says so.
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) {
        state->stash().applyStash(state->session().stashes->first(), false, std::move(done));
    }));
    EXPECT_TRUE(named(QStringLiteral("Undo: ") + label));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(Commands, AnUndoThatKeepsFilesAsideSaysWhereAndShowsTheFolder)
{
    // The folder is shown through a call on the session bus, so without a bus there is nothing to
    // observe and the test is skipped, not failed.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registered());
    // The harness answers questions from a list and shows no window. The real confirmer takes its
    // place so that a message box appears whose text and button can be checked.
    window->commands().setConfirmer(std::make_shared<DialogConfirmer>([this] { return window.get(); }));
    window->show();
    repository.makeMergeConflict(QStringLiteral("c.txt"));
    // Work that exists nowhere but in the file: it is not committed, and the abort replaces it.
    // These are the bytes the undo must not lose.
    repository.writeFile(QStringLiteral("c.txt"), "resolved by hand\n");
    refresh();
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->operations().abortOperation(std::move(done)); }));
    ASSERT_TRUE(state->operations().latestUndoLabel->has_value()) << state->lastError->value_or(QString()).toStdString();

    window->run(CommandId::undoGit);
    QMessageBox *box = test::waitForShownWindow<QMessageBox>();
    ASSERT_TRUE(box);
    const QString prefix = QStringLiteral("original bytes recovered to ");
    // The box and the status message have to name the same folder, so the path is read from one
    // and looked for in the other.
    const QString status = state->statusMessage.get();
    ASSERT_TRUE(status.contains(prefix)) << status.toStdString();
    // Takes everything after the prefix to the end of the message, so this only works while the
    // folder is the last thing the message says.
    const QString folder = status.mid(status.indexOf(prefix) + prefix.size());
    EXPECT_TRUE(box->informativeText().contains(folder)) << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("c.txt")));
    // The file keeps its own name inside the folder, and its content is compared byte for byte
    // with what was written by hand.
    QFile kept(QDir(folder).filePath(QStringLiteral("c.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "resolved by hand\n");
    QAbstractButton *show = test::buttonTitled(*box, QStringLiteral("Show in File Manager"));
    ASSERT_TRUE(show);
    // Pressing Space on the focused button takes the keyboard's way through the dialog instead of
    // calling its slot directly.
    show->setFocus();
    QTest::keyClick(show, Qt::Key_Space);
    // The call arrives over the bus some time after the key press, hence the wait. The file
    // manager is given a file URL, not a bare path, and exactly one of them.
    EXPECT_TRUE(eventually([&] { return fileManager.shown() == QStringList{QUrl::fromLocalFile(folder).toString()}; }))
        << fileManager.shown().join(QLatin1Char(' ')).toStdString();
}

// Makes git refuse a real commit and checks the activity strip's text and size, so the reason can
// be read without opening anything.
TEST_F(Commands, ARefusedCommitShowsGitsReasonWithoutAHover)
{
    const QString hook = repository.gitDir() + QStringLiteral("/hooks/pre-commit");
    // The hooks folder need not exist in a new repository, and opening the file would fail without
    // it.
    QDir().mkpath(QFileInfo(hook).absolutePath());
    QFile script(hook);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Git passes on what a hook writes to its error output, and the non-zero exit makes it refuse
    // the commit.
    script.write("#!/bin/sh\necho 'Refused by the team hook: every commit message names its ticket' >&2\nexit 1\n");
    // Closed before git runs it: the text has to be on disk, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    // Git skips a hook that is not executable. Without this bit the commit would go through.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // A fixed width makes the wrapping of the strip repeatable. The wrapped height can be judged
    // only once the window is shown and laid out.
    window->resize(1000, 700);
    window->show();
    repository.writeFile(QStringLiteral("a.txt"), "two\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    refresh();
    // Also used as the commit message. Its length matters: if the strip put the action's text
    // first and cut the rest, git's reason would be what is lost.
    const QString message = QStringLiteral("Try to commit a change whose message is long enough to fill the strip on its own");
    // The message is captured by value because the action may run after this statement has
    // returned.
    state->runAction(QStringLiteral("Commit"), true, [message](GitRepositoryService &service, const CancellationToken &token) {
        (void)service.commits().commit(CommitOptions{message}, token);
    });
    ASSERT_EQ(outcome(QStringLiteral("Commit")), QStringLiteral("Commit failed"));
    ActivityBar &bar = *window->sidebarActivityBar();
    ASSERT_TRUE(eventually([&] { return bar.content().kind == ActivityBarContent::Kind::error && bar.isVisible(); }));
    // Lets the pending layout run, since the heights below are right only after the strip has
    // adapted to its new text.
    QCoreApplication::processEvents();
    // The whole of git's reason stands in the strip, wrapped, and nothing of it is cut off.
    EXPECT_TRUE(bar.label()->text().simplified().contains(
        QStringLiteral("Refused by the team hook: every commit message names its ticket")))
        << bar.label()->text().toStdString();
    // The label wants no more height than it has been given, so no wrapped line is cut off at the
    // bottom.
    EXPECT_LE(bar.label()->sizeHint().height(), bar.label()->height());
    EXPECT_GT(bar.height(), 26);
}

// Stops the same rebase three times and leaves it by a different way each time, after first
// cancelling the question once.
TEST_F(Commands, StoppedRebaseContinuesAbortsAndSkipsAfterAsking)
{
    const QString upstream = repository.makeDivergingBranches(QStringLiteral("c.txt"));
    // The rebase is expected to fail: both branches change c.txt, so git stops at the conflict
    // with a non-zero exit. Git ran outside the window, so the refresh is what makes the stopped
    // operation known to the state. A failed assertion in here leaves only the lambda, not the
    // test.
    const auto stopRebase = [&] {
        EXPECT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), upstream}).exitCode, 0);
        refresh();
        ASSERT_EQ(operationKind(), RepositoryOperationKind::rebase);
    };
    // The branch's head before any rebase. The abort must return to it, and the last block resets
    // to it.
    const QString before = repository.headOid();

    stopRebase();
    // Each answer is the index of a button in the question: 1 picks "Cancel" from Skip Commit and
    // Cancel, and 0 picks the action itself.
    harness.confirmer->answers = {1};
    window->run(CommandId::skipOperation);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, QStringLiteral("Skip the commit currently being applied?"));
    EXPECT_EQ(harness.confirmer->alerts[0].buttons, (QStringList{QStringLiteral("Skip Commit"), QStringLiteral("Cancel")}));
    EXPECT_EQ(operationKind(), RepositoryOperationKind::rebase); // cancelled: nothing ran

    // The rebase is still stopped after the cancelled skip, so the abort can use it without
    // another stopRebase.
    harness.confirmer->answers = {0};
    window->run(CommandId::abortOperation);
    EXPECT_EQ(harness.confirmer->alerts.last().message, QStringLiteral("Abort the Rebase?"));
    EXPECT_EQ(outcome(QStringLiteral("Abort Rebase")), QStringLiteral("Abort Rebase succeeded"));
    EXPECT_EQ(operationKind(), std::nullopt);
    EXPECT_EQ(repository.headOid(), before);

    stopRebase();
    // Resolves the conflict as git wants it, with the file written and staged. The refresh then
    // shows the state that nothing is unmerged before the rebase goes on.
    repository.writeFile(QStringLiteral("c.txt"), "resolved\n");
    repository.git({QStringLiteral("add"), QStringLiteral("c.txt")});
    refresh();
    window->run(CommandId::continueOperation);
    EXPECT_EQ(outcome(QStringLiteral("Continue Rebase")), QStringLiteral("Continue Rebase succeeded"));
    EXPECT_EQ(operationKind(), std::nullopt);
    EXPECT_EQ(repository.readFile(QStringLiteral("c.txt")), "resolved\n");

    // The finished rebase moved the branch onto upstream, where rebasing again would have nothing
    // to replay. Going back to the old head brings the same conflict back.
    repository.git({QStringLiteral("reset"), QStringLiteral("--hard"), before});
    stopRebase();
    harness.confirmer->answers = {0};
    window->run(CommandId::skipOperation);
    EXPECT_EQ(outcome(QStringLiteral("Skip Rebase step")), QStringLiteral("Skip Rebase step succeeded"));
    EXPECT_EQ(operationKind(), std::nullopt);
    // The skipped commit was the only one to replay, so the branch ends exactly at upstream with
    // no commit of its own.
    EXPECT_EQ(repository.headOid(), repository.gitText({QStringLiteral("rev-parse"), upstream}));
}

// Covers two rules: whether a command is offered, which the registry answers from the state, and
// what it says when it is run regardless.
TEST_F(Commands, CommandsWithNothingToActOnSayWhyOrAreOff)
{
    // Continue, skip and abort are offered only while an operation is stopped; continue called
    // anyway runs nothing and says why.
    const QList<CommandId> operationActions{CommandId::continueOperation, CommandId::abortOperation, CommandId::skipOperation};
    for (const CommandId action : operationActions)
        EXPECT_FALSE(CommandRegistry::enabled(action, *state)) << int(action);
    // Runs the command directly, past the enabled check that a menu item would apply. The reason
    // appears as a status message and not as an error, and it is there at once without waiting.
    window->run(CommandId::continueOperation);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("No operation in progress to continue"));
    EXPECT_TRUE(state->activeActivities->isEmpty()) << "no git ran";
    EXPECT_FALSE(state->lastError->has_value());

    const QString upstream = repository.makeDivergingBranches(QStringLiteral("c.txt"));
    EXPECT_NE(repository.gitAtNextDate({QStringLiteral("rebase"), upstream}).exitCode, 0);
    refresh();
    for (const CommandId action : operationActions)
        EXPECT_TRUE(CommandRegistry::enabled(action, *state)) << int(action);
    // Aborted by git directly, so the state still believes in the rebase until the refresh below,
    // which also picks up the removed remote.
    repository.git({QStringLiteral("rebase"), QStringLiteral("--abort")});

    // Fetch All in a repository without a remote fetches nothing, and says so.
    repository.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("origin")});
    refresh();
    window->run(CommandId::fetchAll);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("No remotes to fetch from"));
    EXPECT_TRUE(state->activeActivities->isEmpty());
}

// Runs one table of commands through three phases in a row: a clean repository, one with changes,
// a stash and an undo step, and the home view.
TEST_F(Commands, MenuValidationFollowsModeAndState)
{
    const auto enabled = [&](CommandId action) { return CommandRegistry::enabled(action, *state); };
    // One expected answer for each phase. A row such as saveStash, false, true, false is off while
    // the tree is clean, on once it is dirty, and off again at home.
    struct Case {
        CommandId action;
        bool clean;
        bool dirtyWithStashAndUndo;
        bool home;
    };
    // toggleTranscript needs no repository and stays on at home, where the repository commands go
    // off although the changes, stash and label are still in the state.
    const QList<Case> cases{
        {CommandId::fetchAll, true, true, false},         {CommandId::push, true, true, false},
        {CommandId::saveStash, false, true, false},        {CommandId::popStash, false, true, false},
        {CommandId::undoGit, false, true, false},      {CommandId::navigateBack, true, true, false},
        {CommandId::navigateForward, false, false, false}, {CommandId::checkForUpdates, false, false, false},
        {CommandId::toggleTranscript, true, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(enabled(c.action), c.clean) << int(c.action);

    repository.writeFile(QStringLiteral("a.txt"), "dirty\n");
    state->session().stashes = QList<StashInfo>{StashInfo{}};
    // The label alone is enough to offer undo. Nothing is run here, so no journaled step has to
    // stand behind it, just as an empty StashInfo is enough for the pop.
    state->operations().latestUndoLabel = QStringLiteral("Commit");
    refresh();
    // Set again because the refresh may replace both with what the repository really holds, which
    // has no stash and no step to undo.
    state->session().stashes = QList<StashInfo>{StashInfo{}};
    state->operations().latestUndoLabel = QStringLiteral("Commit");
    for (const Case &c : cases)
        EXPECT_EQ(enabled(c.action), c.dirtyWithStashAndUndo) << int(c.action);

    state->appMode = AppViewMode::repositoriesHome;
    for (const Case &c : cases)
        EXPECT_EQ(enabled(c.action), c.home) << int(c.action);
}

// Every toolbar button asks for its command, and is enabled exactly while the registry says that
// command can run: one rule for the menu and the toolbar.
TEST_F(Commands, ToolbarButtonsRunAndFollowTheRegistrysRule)
{
    WindowToolbar &toolbar = *window->toolbar();
    // The names are the toolbar's own lookup keys, each paired with the command that its button
    // must ask for.
    const QList<std::pair<const char *, CommandId>> buttons{
        {"services", CommandId::servicesHub}, {"home", CommandId::repositoriesHome},
        {"back", CommandId::navigateBack},    {"forward", CommandId::navigateForward},
        {"quickActions", CommandId::commandPalette}, {"fetch", CommandId::fetchAll},
        {"pull", CommandId::pull},            {"push", CommandId::push},
        {"branch", CommandId::newBranch},     {"stash", CommandId::saveStash},
        {"pop", CommandId::popStash},         {"undo", CommandId::undoGit},
        {"refresh", CommandId::refresh},      {"transcript", CommandId::toggleTranscript},
    };
    // Compares each button with the registry's current answer instead of a fixed value. The events
    // are processed first, so that the buttons have caught up with the state, and the phase goes
    // into the message of a failure.
    const auto expectRegistrysRule = [&](const char *phase) {
        QCoreApplication::processEvents();
        for (const auto &[name, id] : buttons)
            EXPECT_EQ(toolbar.button(QString::fromLatin1(name))->isEnabled(), CommandRegistry::enabled(id, *state))
                << phase << ": " << name;
    };
    expectRegistrysRule("clean");
    // Fixed expectations beside the general rule. Without them the comparison would also pass if
    // the registry and the buttons were wrong in the same way.
    EXPECT_FALSE(toolbar.button(QStringLiteral("stash"))->isEnabled());
    EXPECT_FALSE(toolbar.button(QStringLiteral("undo"))->isEnabled());

    repository.writeFile(QStringLiteral("a.txt"), "dirty\n");
    refresh();
    state->session().stashes = QList<StashInfo>{StashInfo{}};
    state->operations().latestUndoLabel = QStringLiteral("Commit");
    expectRegistrysRule("dirty");
    EXPECT_TRUE(toolbar.button(QStringLiteral("stash"))->isEnabled());
    EXPECT_TRUE(toolbar.button(QStringLiteral("pop"))->isEnabled());

    // The window runs what its toolbar asks for.
    const bool transcriptShown = state->isTranscriptVisible.get();
    // Chosen because its effect can be seen in the state at once: the flag flips only if the
    // request reached the window and was run.
    toolbar.button(QStringLiteral("transcript"))->click();
    EXPECT_NE(state->isTranscriptVisible.get(), transcriptShown);

    // From here on the requests are only recorded: run, the sheets and modes would follow each other.
    QObject::disconnect(&toolbar, &WindowToolbar::commandRequested, &*window, nullptr);
    // The null slot in the disconnect above removes each connection from this signal to the
    // window. The spy is a separate receiver and still hears the requests.
    QSignalSpy asked(&toolbar, &WindowToolbar::commandRequested);
    for (const auto &[name, id] : buttons) {
        asked.clear();
        QToolButton *button = toolbar.button(QString::fromLatin1(name));
        // A click on a disabled button does nothing, so it would record no request. Whether a
        // button ought to be enabled was already compared above.
        if (!button->isEnabled())
            continue;
        button->click();
        // Asserted before first() is read, since a list without a recorded request has no first
        // entry.
        ASSERT_EQ(asked.size(), 1) << name;
        EXPECT_EQ(asked.first().first().value<CommandId>(), id) << name;
    }
    // The pushed branch has its upstream; without one the push asks for its options.
    repository.git({QStringLiteral("branch"), QStringLiteral("--unset-upstream")});
    // The upstream was removed by git directly, so the state learns of it only here. The same
    // button then has to ask for another command.
    refresh();
    asked.clear();
    toolbar.button(QStringLiteral("push"))->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<CommandId>(), CommandId::pushWithOptions);

    // The buttons must follow the change of mode as well, with the repository's data otherwise
    // untouched.
    state->appMode = AppViewMode::repositoriesHome;
    expectRegistrysRule("home");
}

TEST_F(Commands, LoadMoreHistoryIsOfferedWhilePagesAreLeft)
{
    // 150 commits on top of the first, in one git run, behind a page of 100.
    QByteArray stream;
    // Fast-import is given the full ref name, so the new commits extend the branch that is checked
    // out.
    const QString branch = QStringLiteral("refs/heads/") + repository.currentBranch();
    // Each round writes one commit in fast-import's format. The data line gives the length in
    // bytes, so "commit 0" has "data 8". The times rise by one second a commit, which gives the
    // history a definite order. No file is touched, so the working tree stays clean although the
    // branch moves beneath it.
    for (int i = 0; i < 150; ++i) {
        const QByteArray message = "commit " + QByteArray::number(i);
        stream += "commit " + branch.toUtf8() + "\ncommitter A <a@example.com> " + QByteArray::number(1700000000 + i) +
                  " +0000\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
        // Only the first commit names its parent, the existing head. The later ones continue the
        // branch by themselves, while without this line the first would start a history unrelated
        // to the one already there.
        if (i == 0)
            stream += "from " + repository.headOid().toUtf8() + "\n";
        stream += "\n";
    }
    repository.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    // Set before the history is reloaded, so that the first page already uses the limit of 100.
    state->updatePreferences([](AppPreferences &preferences) { preferences.historyCommitLimit = HistoryCommitLimit::hundred; });
    refresh();
    const auto offered = [&] { return CommandRegistry::enabled(CommandId::loadMoreHistory, *state); };
    // The row count alone could match while a page is still loading, so both the rows and the end
    // of loading are awaited.
    const auto pageLoaded = [&](qsizetype rows) {
        return eventually([&] { return state->history().historyRows->size() == rows && !state->history().isLoadingHistoryPage.get(); });
    };

    state->history().reloadHistory(std::nullopt);
    ASSERT_TRUE(pageLoaded(100));
    EXPECT_TRUE(offered());
    window->run(CommandId::loadMoreHistory);
    // 150 imported commits and the fixture's first one make 151. The second page brings the
    // remaining 51.
    ASSERT_TRUE(pageLoaded(151));
    EXPECT_FALSE(offered()); // the history reached its first commit

    // Takes away the reason that switched the command off above. If it is still off now, only the
    // home mode can be the cause.
    state->history().historyReachedEnd = false;
    state->appMode = AppViewMode::repositoriesHome;
    EXPECT_FALSE(offered());
}

// Checks what surrounds the commands in the toolbar: which items a mode shows, what the sync menu
// offers, and which of the state's queries the one search field writes to.
TEST_F(Commands, ToolbarItemsAndSearchRoutingByModeAndSection)
{
    QCoreApplication::processEvents();
    WindowToolbar &toolbar = *window->toolbar();
    // True only if each of the items is visible; a single hidden one makes it false. For the home
    // view it therefore proves that some item is hidden, not that all of them are.
    const auto repoItemsShown = [&] {
        bool all = true;
        for (QAction *item : toolbar.repoOnlyItems())
            all = all && item->isVisible();
        return all;
    };
    EXPECT_TRUE(repoItemsShown());
    // A clean tree has nothing to stash: the button is off, as the menu's item is.
    EXPECT_FALSE(toolbar.button(QStringLiteral("stash"))->isEnabled());
    EXPECT_TRUE(toolbar.button(QStringLiteral("fetch"))->isEnabled());
    // Separators are written as "-", so the comparison covers the grouping of the menu as well as
    // its texts and their order.
    QStringList syncItems;
    for (const QAction *item : toolbar.syncMenu()->actions())
        syncItems.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(syncItems, (QStringList{QStringLiteral("Fetch All Remotes"), QStringLiteral("-"), QStringLiteral("Pull"),
                                      QStringLiteral("Pull (Rebase)"), QStringLiteral("-"), QStringLiteral("Push"),
                                      QStringLiteral("Push with Options / Force Push…"),
                                      QStringLiteral("Force Push with Lease…")}));
    QSignalSpy asked(&toolbar, &WindowToolbar::commandRequested);
    // The last entry, by the list just compared, is the force push with lease. The assertion
    // before would point to a changed order first.
    toolbar.syncMenu()->actions().last()->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<CommandId>(), CommandId::forcePushWithLease);

    // routed reads the one query that should receive the text, at the time it is called, so the
    // same function serves after typing and after clearing.
    struct Case {
        AppViewMode mode;
        WorkspaceSection section;
        const char *placeholder;
        std::function<QString()> routed;
    };
    // The last two rows share the history section and differ only in the mode: at home the text
    // goes to the repository search, whatever section is active.
    const QList<Case> cases{
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(WorkspaceSection::Kind::workingCopy), "Filter Changed Files",
         [&] { return state->workingCopy().workingCopyFilterQuery.get(); }},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::of(WorkspaceSection::Kind::stashes), "Filter Stashes",
         [&] { return state->stash().stashFilterQuery.get(); }},
        {AppViewMode::repositoryWorkspace, WorkspaceSection::history(), "Search Message (author: path: code:)",
         [&] { return state->history().historySearchQuery.get(); }},
        {AppViewMode::repositoriesHome, WorkspaceSection::history(), "Search for Repositories",
         [&] { return state->home().repoSearchQuery.get(); }},
    };
    for (const Case &c : cases) {
        state->appMode = c.mode;
        state->activeSection = c.section;
        // The field follows mode and section with a delay. Its placeholder shows that it has
        // switched, and typing earlier could send the text to the previous case's query.
        ASSERT_TRUE(eventually([&] { return toolbar.searchField()->placeholderText() == QString::fromUtf8(c.placeholder); }));
        EXPECT_EQ(repoItemsShown(), c.mode == AppViewMode::repositoryWorkspace);
        toolbar.searchField()->setText(QStringLiteral("needle"));
        EXPECT_EQ(c.routed(), QStringLiteral("needle")) << c.placeholder;
        // Clearing has to reach the same query, or an old filter would stay in force behind an
        // empty field. It also leaves the field empty for the next case.
        toolbar.searchField()->clear();
        EXPECT_EQ(c.routed(), QString()) << c.placeholder;
    }
}

} // namespace
} // namespace brindlemoor
