// The history's context menu over a real repository with a bare remote: a pushed root commit, an
// unpushed commit, a merge and an unmerged topic. What each commit offers on a branch, with staged
// changes, on a detached HEAD and during a merge; the commands run through git from the real menu,
// with the hard reset and the pushed-history question answered on the real dialogs by keys; the
// reword and rebase items opening their sheets; the menu opened by keyboard at the current row; an
// export listed from its zip.

#include "Commands/HistoryMenuItems.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/HistoryTable.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Models/HistoryListModel.h"
#include "Sheets/InteractiveRebaseSheet.h"
#include "Sheets/RewordCommitSheet.h"
#include "State/AppState.h"
#include "State/CommitActions.h"
#include "State/WindowActions.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"

#include "History/PackedCommit.h"

#include "State/StateTestSupport.h"

#include "TemporaryDirectory.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor::historymenu {
namespace {

using test::eventually;

// The names of the files a zip archive holds, read from its central directory.
QStringList zipEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The casts to uchar keep bytes from 0x80 up from turning negative. The low byte comes first:
    // 0x05 followed by 0x01 gives 5 + 256 = 261.
    const auto le16 = [&bytes](qsizetype at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    QStringList names;
    // Each central directory record starts with this signature and has 46 fixed bytes, with the
    // name's length at offset 28 and the name right after them. The size check comes before le16()
    // reads, so a cut record at the end is not read past the data.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= bytes.size();
         at = bytes.indexOf("PK\x01\x02", at + 4))
        names.append(QString::fromUtf8(bytes.mid(at + 46, le16(at + 28))));
    return names;
}

// An entry as a line: "-" for a separator, a disabled one in parentheses, a submenu's indented.
QStringList rendered(const QList<HistoryMenuEntry> &entries)
{
    QStringList lines;
    for (const HistoryMenuEntry &entry : entries) {
        // An entry with neither a command nor a submenu is a separator. The parentheses go on
        // before the indent, so a disabled item of a submenu reads "  (Soft (Keep Changes
        // Staged))".
        QString line = !entry.command && !entry.opensSubmenu ? QStringLiteral("-") : entry.title;
        if (!entry.enabled)
            line = QLatin1Char('(') + line + QLatin1Char(')');
        lines.append(entry.inSubmenu ? QStringLiteral("  ") + line : line);
    }
    return lines;
}

QStringList menuTitles(const QMenu &menu)
{
    QStringList titles;
    // Only the top level is listed, and a submenu counts as one title. That is why the built menu
    // is shorter than the list that rendered() gives for the same entries.
    for (QAction *action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Keys go where a person's would: to what has the focus when the dialog opens.
void pressInDialog(Qt::Key key)
{
    QWidget *dialog = test::shownWindow<QDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
}

// Space presses the button it is sent to, whichever button is the dialog's default. That makes it
// the counterpart of Return in pressInDialog(), which leaves the choice to the dialog.
void pressButton(const QString &title)
{
    QWidget *dialog = test::shownWindow<QDialog>();
    ASSERT_NE(dialog, nullptr);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == title) {
            QTest::keyClick(button, Qt::Key_Space);
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// The commits are root, which is pushed, then "second" on the current branch, and a merge of side
// on top as HEAD. The topic and side branches both start at root, and topic stays unmerged. Tests
// pick the commit whose place in this graph decides what the menu offers.
class HistoryMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        remote = std::make_unique<test::TestRepository>(repository.addBareRemote());
        repository.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
                        QStringLiteral("HEAD")});
        // Asked from git, because the name of the first branch depends on git's configuration.
        branch = repository.currentBranch();
        // Both branches are made before the second commit, so they start at root and the merge
        // below joins two real lines of work.
        repository.createBranch(QStringLiteral("topic"));
        repository.createBranch(QStringLiteral("side"));
        // The message has a body, so that copying only the subject can be told from copying the
        // whole message.
        unpushed = repository.commitFile(QStringLiteral("b.txt"), "two\n", QStringLiteral("second\n\nwith a body"));
        repository.checkout(QStringLiteral("topic"));
        topic = repository.commitFile(QStringLiteral("t.txt"), "topic\n", QStringLiteral("topic work"));
        repository.checkout(QStringLiteral("side"));
        repository.commitFile(QStringLiteral("s.txt"), "side\n", QStringLiteral("side work"));
        repository.checkout(branch);
        // --no-ff demands a merge commit, and --no-edit keeps git from opening an editor for its
        // message.
        repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"),
                                  QStringLiteral("--no-edit"), QStringLiteral("side")});
        merge = repository.headOid();
        // The state is started when the repository is complete, so the first refresh already sees
        // all branches and the merge.
        state = harness.started();
        test::showRepository(*state, repository.path());
        refresh();
    }
    void refresh()
    {
        ASSERT_TRUE(test::refreshes(*state));
    }
    // The commit as the history lists it.
    [[nodiscard]] CommitRecord record(const QString &oid) const
    {
        // The fields are separated by the byte 1, which a subject will not contain. The parents
        // come as one field with blanks between them: two ids for the merge, and for the root an
        // empty field, which SkipEmptyParts turns into an empty list.
        const QStringList fields =
            repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%H%x01%h%x01%P%x01%s"), oid})
                .split(QChar(1));
        CommitRecord commit;
        commit.oid = fields.value(0);
        commit.shortOID = fields.value(1);
        commit.parentOIDs = fields.value(2).split(u' ', Qt::SkipEmptyParts);
        commit.subject = fields.value(3);
        return commit;
    }
    [[nodiscard]] QString shortId(const QString &oid) const { return record(oid).shortOID; }
    // Built on first use, so tests that only ask historyMenuEntries() open no window. Questions go
    // to the harness's confirmer, which records them and gives prepared answers; a test that wants
    // the real dialogs sets it to null.
    MainWindowController &window()
    {
        if (!m_window) {
            m_window = std::make_unique<MainWindowController>(state.get());
            m_window->commands().setConfirmer(harness.confirmer);
            m_window->setScreenFactory(buildWorkspaceScreen);
            m_window->resize(1200, 800);
            m_window->show();
        }
        return *m_window;
    }
    // The window's menu for the commit, selected in the history as a click on its row selects it.
    std::unique_ptr<QMenu> menuFor(const QString &oid)
    {
        // The window's menu is made for the selected commit, so the selection has to be finished
        // first. The second check catches a commit that was not found, which the callback's
        // ignored flag would hide.
        EXPECT_TRUE(test::finishes([&](auto done) { state->history().inspectCommit(oid, [done](bool) { done(); }); }));
        EXPECT_EQ(state->history().selectedCommit.get() ? state->history().selectedCommit.get()->commit.oid() : QString(), oid);
        return window().makeHistoryMenu(&window());
    }
    void choose(const QString &oid, const QString &title)
    {
        const std::unique_ptr<QMenu> menu = menuFor(oid);
        ASSERT_NE(menu, nullptr);
        QList<QAction *> actions = menu->actions();
        // The list grows while it is walked: a submenu's items are appended and visited later. The
        // loop goes by position because appending can move the list's storage and would leave
        // iterators dangling.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (QMenu *submenu = actions[i]->menu())
                actions.append(submenu->actions());
            if (actions[i]->text() == title) {
                // Triggering a disabled action does nothing, so this names the cause at once
                // instead of letting the caller wait for a result in vain.
                ASSERT_TRUE(actions[i]->isEnabled()) << title.toStdString();
                // The menu is destroyed when this function returns, so what the item starts has to
                // go on without it.
                actions[i]->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << title.toStdString();
    }
    // Chooses an item that asks first, and waits for its question.
    void chooseAsked(const QString &oid, const QString &title)
    {
        // A failed ASSERT ends only the helper it stands in. Callers therefore wrap this one in
        // ASSERT_NO_FATAL_FAILURE, or they would go on to press keys in a dialog that is not
        // there.
        choose(oid, title);
        ASSERT_TRUE(test::waitForShownWindow<QDialog>());
    }
    [[nodiscard]] QString revParse(const QString &revision) const
    {
        return repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), revision});
    }

    test::TestRepository repository = test::TestRepository::init();
    std::unique_ptr<test::TestRepository> remote;
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    // Declared after the state and the harness, so it is destroyed before them; it works on a
    // plain pointer to the state.
    std::unique_ptr<MainWindowController> m_window;
    QString branch;
    QString root;
    QString unpushed;
    QString topic;
    QString merge;
};

TEST_F(HistoryMenu, ACommitOnTheCurrentBranchOffersEveryCommandInOrder)
{
    const QString s = QLatin1Char('"') + shortId(unpushed) + QLatin1Char('"');
    const QString newBranch = QStringLiteral("Create New Branch from ") + s + QStringLiteral("…");
    const QString newTag = QStringLiteral("Create New Tag from \"") + shortId(root) + QStringLiteral("\"…");
    // The entries are made from the commit and the state alone, without a window. Nothing is
    // staged, so the fixup is expected disabled, with its title saying why.
    const QList<HistoryMenuEntry> entries = historyMenuEntries(record(unpushed), *state);
    EXPECT_EQ(rendered(entries),
              (QStringList{
                  QStringLiteral("Checkout ") + s + QStringLiteral(" (Detached HEAD)"),
                  QStringLiteral("Cherry-Pick ") + s,
                  QStringLiteral("Revert ") + s,
                  QStringLiteral("-"),
                  QStringLiteral("(Fixup into ") + s + QStringLiteral(" (Stage Changes First))"),
                  QStringLiteral("Reword ") + s + QStringLiteral("…"),
                  QStringLiteral("Interactive Rebase from ") + s + QStringLiteral("…"),
                  QStringLiteral("-"),
                  QStringLiteral("Create New Branch from ") + s + QStringLiteral("…"),
                  QStringLiteral("Create New Tag from ") + s + QStringLiteral("…"),
                  QStringLiteral("-"),
                  QStringLiteral("Reset \"") + branch + QStringLiteral("\" to ") + s,
                  QStringLiteral("  Soft (Keep Changes Staged)"),
                  QStringLiteral("  Mixed (Keep Changes Unstaged)"),
                  QStringLiteral("  Hard (Discard All Changes — Undoable)"),
                  QStringLiteral("-"),
                  QStringLiteral("Export Files from ") + s + QStringLiteral("…"),
                  QStringLiteral("-"),
                  QStringLiteral("Copy Commit SHA (") + shortId(unpushed) + QLatin1Char(')'),
                  QStringLiteral("Copy Commit Message"),
              }));
    // Every command carries the full id; the message copy only the subject.
    for (const HistoryMenuEntry &entry : entries) {
        // Entries without a command, such as the separators, have no payload to check.
        if (!entry.command)
            continue;
        EXPECT_EQ(entry.payload.text, entry.title == QLatin1String("Copy Commit Message") ? QStringLiteral("second") : unpushed)
            << entry.title.toStdString();
    }
    // Positions in the flat list, where the submenu's items follow their heading at 11.
    EXPECT_EQ(entries[12].command, CommandId::resetSoft);
    EXPECT_EQ(entries[13].command, CommandId::resetMixed);
    EXPECT_EQ(entries[14].command, CommandId::resetHard);

    // The built menu: the same titles, the resets in a submenu of their own.
    const std::unique_ptr<QMenu> menu = menuFor(unpushed);
    ASSERT_NE(menu, nullptr);
    const QStringList titles = menuTitles(*menu);
    // The flat list has 20 entries; the three resets move into the submenu, which leaves 17. The
    // heading keeps position 11 and the fixup position 4, as both stand before the resets.
    ASSERT_EQ(titles.size(), 17);
    QMenu *resets = menu->actions().at(11)->menu();
    ASSERT_NE(resets, nullptr);
    EXPECT_EQ(menuTitles(*resets), (QStringList{QStringLiteral("Soft (Keep Changes Staged)"),
                                                QStringLiteral("Mixed (Keep Changes Unstaged)"),
                                                QStringLiteral("Hard (Discard All Changes — Undoable)")}));
    EXPECT_FALSE(menu->actions().at(4)->isEnabled());
}

TEST_F(HistoryMenu, WhatCanRunFollowsTheCommitAndTheRepository)
{
    const auto q = [this](const QString &oid) { return QLatin1Char('"') + shortId(oid) + QLatin1Char('"'); };
    const QString m = q(merge);
    const QString r = q(root);
    const QString u = q(unpushed);
    // setUp brings the repository into the case's condition, and commit is the one the menu is
    // asked for. Only the listed lines are looked for, so their order and the rest of the menu are
    // left to the test above.
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QString commit;
        QStringList lines; // each among the menu's lines
    };
    const QList<Case> cases{
        {"a merge commit", [] {}, merge,
         {QStringLiteral("Checkout ") + m + QStringLiteral(" (Detached HEAD)"),
          QStringLiteral("(Cherry-Pick (Unavailable for Merge Commits))"),
          QStringLiteral("(Revert (Unavailable for Merge Commits))"),
          QStringLiteral("(Reword ") + m + QStringLiteral("…)"),
          QStringLiteral("(Interactive Rebase from ") + m + QStringLiteral("…)"),
          QStringLiteral("Create New Tag from ") + m + QStringLiteral("…"),
          QStringLiteral("  Hard (Discard All Changes — Undoable)"),
          QStringLiteral("Export Files from ") + m + QStringLiteral("…")}},
        {"the root commit", [] {}, root,
         {QStringLiteral("Cherry-Pick ") + r, QStringLiteral("Reword ") + r + QStringLiteral("…"),
          QStringLiteral("Interactive Rebase from ") + r + QStringLiteral("…")}},
        {"staged changes",
         [this] {
             // With something staged the fixup becomes available and its title changes from the
             // hint to the action.
             repository.writeFile(QStringLiteral("a.txt"), "staged\n");
             repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
         },
         unpushed, {QStringLiteral("Fixup Staged Changes into ") + u + QStringLiteral("…")}},
        {"staged changes on a detached HEAD",
         [this] {
             // Detaching stays on the same commit, so only the missing branch differs from the
             // case before. The fixup, the reword and the rebase are then disabled, while the
             // resets stay available and name HEAD in place of a branch.
             repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
             repository.writeFile(QStringLiteral("a.txt"), "staged\n");
             repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
         },
         unpushed,
         {QStringLiteral("(Fixup Staged Changes into ") + u + QStringLiteral("…)"),
          QStringLiteral("(Reword ") + u + QStringLiteral("…)"),
          QStringLiteral("(Interactive Rebase from ") + u + QStringLiteral("…)"),
          QStringLiteral("Reset \"HEAD\" to ") + u, QStringLiteral("  Soft (Keep Changes Staged)")}},
        {"a merge in progress", [this] { repository.makeMergeConflict(QStringLiteral("c.txt")); }, unpushed,
         {QStringLiteral("Cherry-Pick ") + u, QStringLiteral("(Reword ") + u + QStringLiteral("…)"),
          QStringLiteral("(Interactive Rebase from ") + u + QStringLiteral("…)"),
          QStringLiteral("  (Soft (Keep Changes Staged))"), QStringLiteral("  (Mixed (Keep Changes Unstaged))"),
          QStringLiteral("  (Hard (Discard All Changes — Undoable))"),
          QStringLiteral("Create New Branch from ") + u + QStringLiteral("…")}},
    };
    for (const Case &c : cases) {
        // The refresh must follow the setup, because the menu is worked out from the state and not
        // from the repository on disk.
        c.setUp();
        refresh();
        const QStringList lines = rendered(historyMenuEntries(record(c.commit), *state));
        for (const QString &line : c.lines)
            EXPECT_TRUE(lines.contains(line)) << c.name << ": " << line.toStdString() << "\nin:\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
        // Back to the branch as it was, for the next case.
        repository.gitAllowingFailure({QStringLiteral("merge"), QStringLiteral("--abort")});
        // The abort before this fails when no merge is in progress, which is allowed. The reset
        // then drops whatever the case staged or committed, and the checkout comes last, on a
        // clean tree, to attach HEAD to the branch again.
        repository.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), merge});
        repository.checkout(branch);
    }
}

TEST_F(HistoryMenu, CherryPickAndRevertRunThroughGit)
{
    // The topic commit is not part of the current branch, so picking it really adds t.txt.
    choose(topic, QStringLiteral("Cherry-Pick \"") + shortId(topic) + QLatin1Char('"'));
    // Messages name a commit by the first seven characters of its id, while menu titles use the
    // short id git gives, so the two are built differently here.
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Cherry-pick ") + topic.left(7)),
              QStringLiteral("Cherry-pick ") + topic.left(7) + QStringLiteral(" succeeded"));
    EXPECT_EQ(repository.readFile(QStringLiteral("t.txt")), "topic\n");
    const QString picked = repository.headOid();
    // The pick is a new commit with an id of its own, and it is this one that gets reverted next.
    EXPECT_NE(picked, topic);

    choose(picked, QStringLiteral("Revert \"") + shortId(picked) + QLatin1Char('"'));
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Revert ") + picked.left(7)),
              QStringLiteral("Revert ") + picked.left(7) + QStringLiteral(" succeeded"));
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("t.txt"))));
    // A revert adds a commit on top and removes none, so the pick is now the parent of HEAD.
    EXPECT_EQ(revParse(QStringLiteral("HEAD^")), picked);
    // Neither command rewrites history or discards changes, and neither asked anything.
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
}

TEST_F(HistoryMenu, AHardResetAsksOnTheRealDialogsAndReturnCancels)
{
    window().commands().setConfirmer(nullptr); // the window's own message boxes
    // An uncommitted edit, so that the hard reset has something to lose besides the commits.
    repository.writeFile(QStringLiteral("a.txt"), "edited\n");
    const QString hard = QStringLiteral("Hard (Discard All Changes — Undoable)");

    // Return in the hard-reset question cancels.
    ASSERT_NO_FATAL_FAILURE(chooseAsked(root, hard));
    // The key goes to whatever has the focus when the question opens, so this fails if the
    // destructive button is made the default.
    pressInDialog(Qt::Key_Return);
    ASSERT_TRUE(eventually([] { return test::shownWindow<QDialog>() == nullptr; }));

    // Only unpushed commits go, so the pushed-history question does not ask.
    ASSERT_NO_FATAL_FAILURE(chooseAsked(root, hard));
    pressButton(QStringLiteral("Hard Reset"));
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Reset --hard to ") + root.left(7)),
              QStringLiteral("Reset --hard to ") + root.left(7) + QStringLiteral(" succeeded"));
    EXPECT_EQ(repository.headOid(), root);
    // Back at "one", so the uncommitted edit went along with the commits.
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), "one\n");
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Reset --hard to ") + root.left(7) + QStringLiteral(" succeeded"));
}

TEST_F(HistoryMenu, AResetThatRemovesPushedCommitsAsksFirstAndReturnCancels)
{
    // Everything up to the merge is pushed; going back to the root would remove pushed commits.
    repository.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    // The push changes what counts as published. Without this refresh the state would still take
    // the commits above the root for unpushed.
    refresh();
    window().commands().setConfirmer(nullptr);
    const QString soft = QStringLiteral("Soft (Keep Changes Staged)");
    ASSERT_NO_FATAL_FAILURE(chooseAsked(root, soft));
    pressInDialog(Qt::Key_Return);
    ASSERT_TRUE(eventually([] { return test::shownWindow<QDialog>() == nullptr; }));
    // HEAD is still the merge, so the cancelled question moved nothing.
    EXPECT_EQ(repository.headOid(), merge);

    ASSERT_NO_FATAL_FAILURE(chooseAsked(root, soft));
    // A soft reset keeps all content, so the question here is about the pushed commits and not
    // about lost changes.
    pressButton(QStringLiteral("Rewrite Pushed History"));
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Reset --soft to ") + root.left(7)),
              QStringLiteral("Reset --soft to ") + root.left(7) + QStringLiteral(" succeeded"));
    EXPECT_EQ(repository.headOid(), root);
    // Soft: what the removed commits changed stays staged.
    EXPECT_EQ(repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QStringLiteral("b.txt\ns.txt"));
}

TEST_F(HistoryMenu, AMixedResetOfUnpushedCommitsAsksNothing)
{
    // Resetting to "second" removes the merge and the side commit. Neither was pushed, so unlike
    // in the test before there is nothing to ask.
    choose(unpushed, QStringLiteral("Mixed (Keep Changes Unstaged)"));
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Reset --mixed to ") + unpushed.left(7)),
              QStringLiteral("Reset --mixed to ") + unpushed.left(7) + QStringLiteral(" succeeded"));
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
    EXPECT_EQ(repository.headOid(), unpushed);
    // s.txt came in with the merge. A mixed reset takes it out of the index but leaves it on disk,
    // so git reports it as untracked; b.txt belongs to the target commit and is clean.
    EXPECT_EQ(repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("?? s.txt"));
}

TEST_F(HistoryMenu, ABranchOrTagFromHereTakesTheTrimmedNameTypedInItsDialog)
{
    window();
    const QString s = QLatin1Char('"') + shortId(unpushed) + QLatin1Char('"');
    const QString newBranch = QStringLiteral("Create New Branch from ") + s + QStringLiteral("…");
    const QString newTag = QStringLiteral("Create New Tag from \"") + shortId(root) + QStringLiteral("\"…");
    // A blank name creates nothing and says nothing.
    const QString before = state->statusMessage.get();
    ASSERT_NO_FATAL_FAILURE(chooseAsked(unpushed, newBranch));
    // The name field has the focus when the dialog opens, so the typed keys arrive there. Three
    // blanks trim to an empty name.
    QTest::keyClicks(test::shownWindow<QDialog>()->focusWidget(), QStringLiteral("   "));
    pressInDialog(Qt::Key_Return);
    ASSERT_TRUE(eventually([] { return test::shownWindow<QDialog>() == nullptr; }));
    // The dialog is closed by now, so an empty list shows that the blank name started no command.
    EXPECT_TRUE(state->activeActivities.get().isEmpty());
    EXPECT_EQ(state->statusMessage.get(), before);
    EXPECT_EQ(repository.currentBranch(), branch);

    ASSERT_NO_FATAL_FAILURE(chooseAsked(unpushed, newBranch));
    EXPECT_EQ(qobject_cast<QLineEdit *>(test::shownWindow<QDialog>()->focusWidget())->placeholderText(),
              QStringLiteral("e.g. feature/my-branch"));
    // The blanks around the name must not reach git, which accepts none in a branch name.
    QTest::keyClicks(test::shownWindow<QDialog>()->focusWidget(), QStringLiteral(" feature/x "));
    pressInDialog(Qt::Key_Return);
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Create branch feature/x")),
              QStringLiteral("Create branch feature/x succeeded"));
    // The new branch is also checked out, and it starts at the chosen commit, not at the merge
    // that was HEAD.
    EXPECT_EQ(repository.currentBranch(), QStringLiteral("feature/x"));
    EXPECT_EQ(repository.headOid(), unpushed);

    // Escape in the tag's dialog creates none; Return with a name a lightweight tag at the commit.
    ASSERT_NO_FATAL_FAILURE(chooseAsked(root, newTag));
    QTest::keyClicks(test::shownWindow<QDialog>()->focusWidget(), QStringLiteral("v0"));
    pressInDialog(Qt::Key_Escape);
    ASSERT_TRUE(eventually([] { return test::shownWindow<QDialog>() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(chooseAsked(root, newTag));
    QTest::keyClicks(test::shownWindow<QDialog>()->focusWidget(), QStringLiteral("v1"));
    pressInDialog(Qt::Key_Return);
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Create tag v1")), QStringLiteral("Create tag v1 succeeded"));
    // The ref gives the commit's own id, which proves a lightweight tag: an annotated one would
    // give the id of its tag object.
    EXPECT_EQ(revParse(QStringLiteral("refs/tags/v1")), root);
    // A missing ref makes git fail, which is the expected result here, so the call that tolerates
    // failure is used and its exit code checked.
    EXPECT_NE(repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                                             QStringLiteral("refs/tags/v0")})
                  .exitCode,
              0);
}

TEST_F(HistoryMenu, AnExportWritesTheCommitsFilesAsAZip)
{
    test::TemporaryDirectory out(QStringLiteral("export"));
    std::optional<SaveRequest> asked;
    // Stands in for the save dialog: it records the request and answers at once, so asked is
    // filled when choose() returns. It refers to locals of this test while the window outlives
    // them, so no export may be started after the test body.
    window().commands().setSaveChooser([&](const SaveRequest &request, std::function<void(const QString &)> chosen) {
        asked = request;
        chosen(out.filePath(QStringLiteral("files.zip")));
    });
    choose(unpushed, QStringLiteral("Export Files from \"") + shortId(unpushed) + QStringLiteral("\"…"));
    ASSERT_TRUE(asked.has_value());
    // The proposed name is the repository's folder, a dash and the full commit id, not the short
    // one from the menu title.
    EXPECT_EQ(asked->proposedName, QFileInfo(repository.path()).fileName() + QLatin1Char('-') + unpushed + QStringLiteral(".zip"));
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Export ZIP (") + unpushed + QLatin1Char(')')),
              QStringLiteral("Export ZIP (") + unpushed + QStringLiteral(") succeeded"));
    QStringList entries = zipEntries(out.filePath(QStringLiteral("files.zip")));
    entries.sort();
    // The archive holds the tree of the chosen commit. s.txt arrived with the later merge and must
    // be absent, although it is in the working folder. The names are sorted because their order in
    // the archive does not matter.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    // A branch name's slashes become dashes; without a repository the archive is named so.
    const QString folder = QFileInfo(repository.path()).fileName();
    EXPECT_EQ(CommitActions::archiveFileName(*state, QStringLiteral("feature/login")),
              folder + QStringLiteral("-feature-login.zip"));
    // A second state that is never shown a repository, to get the name without a folder.
    const std::unique_ptr<AppState> empty = harness.started();
    EXPECT_EQ(CommitActions::archiveFileName(*empty, QStringLiteral("feature/login")),
              QStringLiteral("archive-feature-login.zip"));
}

TEST_F(HistoryMenu, TheCopiesTakeTheFullIdAndTheSubject)
{
    choose(unpushed, QStringLiteral("Copy Commit SHA (") + shortId(unpushed) + QLatin1Char(')'));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), unpushed);
    choose(unpushed, QStringLiteral("Copy Commit Message"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
}

TEST_F(HistoryMenu, AFixupCountsTheStagedFilesAndFoldsThemIntoTheCommit)
{
    // On its own branch the topic commit is HEAD, so the fixup has no later commits to replay.
    repository.checkout(QStringLiteral("topic"));
    // One changed file and one new one, so the question has to count two and both must end up in
    // the commit.
    repository.writeFile(QStringLiteral("t.txt"), "topic, fixed\n");
    repository.writeFile(QStringLiteral("u.txt"), "new\n");
    repository.git({QStringLiteral("add"), QStringLiteral("t.txt"), QStringLiteral("u.txt")});
    refresh();
    // Position 1 is the button that declines, and 0 further down the one that goes ahead.
    harness.confirmer->answers = {1};
    choose(topic, QStringLiteral("Fixup Staged Changes into \"") + shortId(topic) + QStringLiteral("\"…"));
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, QStringLiteral("Fold 2 staged files into ") + topic.left(7) + QLatin1Char('?'));
    EXPECT_EQ(repository.headOid(), topic);

    harness.confirmer->answers = {0};
    choose(topic, QStringLiteral("Fixup Staged Changes into \"") + shortId(topic) + QStringLiteral("\"…"));
    ASSERT_EQ(test::actionOutcome(*state, QStringLiteral("Fixup into ") + topic.left(7)),
              QStringLiteral("Fixup into ") + topic.left(7) + QStringLiteral(" succeeded"));
    // The unpushed commit is rewritten without a question about pushed history.
    EXPECT_EQ(harness.confirmer->alerts.size(), 2);
    // The message stays that of the original commit.
    EXPECT_EQ(repository.gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
              QStringLiteral("topic work"));
    // The parent is the root, so there is still one commit above it: the staged files went into
    // the commit and not into a second one.
    EXPECT_EQ(revParse(QStringLiteral("HEAD^")), root);
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), QStringLiteral("HEAD:t.txt")}), QStringLiteral("topic, fixed"));
    EXPECT_EQ(repository.gitText({QStringLiteral("show"), QStringLiteral("HEAD:u.txt")}), QStringLiteral("new"));
}

TEST_F(HistoryMenu, RewordAndInteractiveRebaseOpenTheirSheets)
{
    repository.checkout(QStringLiteral("topic"));
    refresh();
    const QString s = QLatin1Char('"') + shortId(topic) + QLatin1Char('"');
    choose(topic, QStringLiteral("Reword ") + s + QStringLiteral("…"));
    // The cast gives null for no sheet as well as for a sheet of another kind, so the wait ends
    // only on the right one.
    ASSERT_TRUE(eventually([&] { return qobject_cast<RewordCommitSheet *>(window().sheets()->activeSheet()) != nullptr; }));
    // Chosen while the reword sheet is still open.
    choose(topic, QStringLiteral("Interactive Rebase from ") + s + QStringLiteral("…"));
    // The rebase sheet takes the reword sheet's place.
    ASSERT_TRUE(
        eventually([&] { return qobject_cast<InteractiveRebaseSheet *>(window().sheets()->activeSheet()) != nullptr; }));
    // Ends the sheet before the fixture takes the window down.
    window().sheets()->endActiveSheet();
}

TEST_F(HistoryMenu, TheKeyboardOpensTheMenuAtTheCurrentRowAndAHeaderOpensNone)
{
    window().selectSection(WorkspaceSection::history(std::nullopt));
    auto *screen = window().findChild<HistoryScreen *>();
    ASSERT_NE(screen, nullptr);
    HistoryTable *table = screen->table();
    HistoryListModel *model = table->historyModel();
    // -1 stands for not found, and both positions are checked before use.
    int commitRow = -1;
    int headerRow = -1;
    // The rows arrive after the section is selected, so the scan is repeated until the commit is
    // listed. commitAt() gives null for rows that are no commits, and the test on headerRow keeps
    // the first header found.
    ASSERT_TRUE(eventually([&] {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (const CommitGraphRow *commit = model->commitAt(row); commit && commit->commit.oid() == unpushed)
                commitRow = row;
            if (model->rowAt(row).kind == HistoryListRow::Kind::monthHeader && headerRow < 0)
                headerRow = row;
        }
        return commitRow >= 0;
    }));
    ASSERT_GE(headerRow, 0);
    // The keyboard has no position to point with, so the menu has to take its commit from the
    // current row.
    table->setCurrentIndex(model->index(commitRow, 0));
    const QString first = QStringLiteral("Checkout \"") + shortId(unpushed) + QStringLiteral("\" (Detached HEAD)");
    // Shift+F10 and the menu key are the two usual ways to ask for a context menu from the
    // keyboard, and both must lead to the same one.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        QTest::keyClick(table, key, modifiers);
        // The menu is open when keyClick() returns, so it is found as the active popup without
        // waiting.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->accessibleName(), QStringLiteral("Commit Actions"));
        EXPECT_EQ(menuTitles(*menu).value(0), first);
        menu->close();
        // The first menu has to be gone before the next key, or the second round could find it and
        // pass without a new one.
        ASSERT_TRUE(eventually([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    // A right click on a month header opens nothing.
    const QPoint header = table->visualRect(model->index(headerRow, 0)).center();
    // The position is given twice, relative to the viewport and on the screen, as a real mouse
    // event carries it. The table finds the row under it, so the current row, still the commit's,
    // must not be used instead.
    QContextMenuEvent onHeader(QContextMenuEvent::Mouse, header, table->viewport()->mapToGlobal(header));
    QApplication::sendEvent(table->viewport(), &onHeader);
    // sendEvent() returns after the event has been handled, so a menu opened by it would already
    // be showing.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
} // namespace brindlemoor::historymenu
