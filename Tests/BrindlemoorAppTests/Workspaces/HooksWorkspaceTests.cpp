// The hooks screen over a real repository's hooks folder holding an active, an inactive, a sample, a
// link out of the folder and a hook past the preview limit, beside a hook manager's config: what the
// header, list and detail show, the actions each kind offers, the editor's draft kept or dropped only
// when the user says so, saving over a file changed meanwhile, the new-hook sheet, keyboard and
// screen-reader reach, and the screen rendered to the screens folder.

#include "MainWindow/MainWindowController.h"
#include "MainWindow/SidebarOutline.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkspaceScreens.h"
#include "Models/SidebarItemModel.h"
#include "Workspaces/HookList.h"
#include "Workspaces/HookScriptTextView.h"
#include "Workspaces/HooksWorkspaceView.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Workspaces/NewHookSheet.h"
#include "State/Hooks/HooksState.h"
#include "State/Session/SessionState.h"

#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "QStringPrinter.h"
#include "ScreenCapture.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Builds the hooks screen over a real repository and drives it the way a user would. The
// constructor fills the hooks folder before the repository is shown, so the first load finds every
// file, and it returns once the detail area has settled. The helpers then act by clicks and keys
// on the view and read the result back from the state, the widgets or the disk. Much of the
// screen's work finishes later, so tests wait with eventually before they check it.
struct ScreenFixture {
    // The members declared at the end of the struct are initialised before this body runs, so
    // state, repository and outside folder already exist here. A non-empty longName adds one more
    // active hook under that name.
    explicit ScreenFixture(const QString &longName = {})
    {
        // The commit is made before the hooks are written, so none of them can run on it.
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        // Git may fill a new repository's hooks folder from its template. The folder is emptied so
        // that the counts the tests expect depend on the files written here alone.
        QDir(hooksDir()).removeRecursively();
        QDir().mkpath(hooksDir());
        write(QStringLiteral("pre-commit"), "#!/bin/sh\necho active\n");
        write(QStringLiteral("post-merge"), "#!/bin/sh\necho inactive\n", 0644);
        write(QStringLiteral("pre-push.sample"), "#!/bin/sh\necho sample\n");
        // 10 bytes of shebang line and 600,000 of filler make 600,010 bytes, which is past
        // HooksState::hookContentLimitBytes. The text is plain ASCII, so one byte is one character
        // in the preview.
        write(QStringLiteral("pre-rebase"), "#!/bin/sh\n" + QByteArray(600'000, '#'));
        QFile outsideHook(outside.filePath(QStringLiteral("commit-msg")));
        EXPECT_TRUE(outsideHook.open(QIODevice::WriteOnly));
        outsideHook.write("#!/bin/sh\necho outside\n");
        outsideHook.close();
        // The owner's execute bit on the link's target is what makes commit-msg count as active,
        // because a link is judged by the file it leads to.
        outsideHook.setPermissions(outsideHook.permissions() | QFileDevice::ExeOwner);
        EXPECT_TRUE(QFile::link(outsideHook.fileName(), hooksDir() + QStringLiteral("/commit-msg")));
        if (!longName.isEmpty())
            write(longName, "#!/bin/sh\n");
        QFile config(repository.filePath(QStringLiteral(".pre-commit-config.yaml")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("repos: []\n");
        config.close();

        // The repository is shown and the section selected before the view is built, so the view
        // starts on a state that already points at the hooks section.
        test::showRepository(*state, repository.path());
        state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::hooks));
        view = std::make_unique<HooksWorkspaceView>(*state, harness.confirmer);
        view->resize(1100, 700);
        // The view has to be shown for real: the tests send mouse clicks to the list and check
        // isVisible, which is false for any child of a hidden window.
        view->show();
        // The first active hook is the link out of the folder, whose text is refused.
        EXPECT_TRUE(eventually([&] { return hooks().hooksSnapshot.get() && hooks().selectedHookError.get(); }));
        // The state has its error before the detail area need have turned to it, so the page is
        // waited for separately.
        EXPECT_TRUE(eventually([&] { return view->detailPage() == QLatin1String("error"); }));
    }

    [[nodiscard]] HooksState &hooks() const { return state->hooks(); }
    [[nodiscard]] QString hooksDir() const { return repository.gitDir() + QStringLiteral("/hooks"); }
    // Files are executable unless a mode is given; 0644 makes an inactive hook. Writing to an
    // existing name stands for a change made outside the app.
    void write(const QString &name, const QByteArray &content, unsigned mode = 0755) const
    {
        test::writeHook(hooksDir(), name, content, mode);
    }
    [[nodiscard]] QByteArray read(const QString &name) const { return test::readHook(hooksDir(), name); }
    // Gives an empty string when no hook is selected, so it can be compared with a name without a
    // check first.
    [[nodiscard]] QString selectedName() const
    {
        return hooks().selectedHook.get() ? hooks().selectedHook->value().name : QString();
    }
    // Clicks the hook's row and waits for its text; false when the row is not listed.
    bool click(const QString &name, bool waitForText = true)
    {
        const auto &rows = view->listModel()->rows();
        for (int row = 0; row < rows.size(); ++row) {
            // Rows such as the sample group carry no hook, so the hook is tested before its name
            // is read.
            if (rows[row].hook && rows[row].hook->name == name) {
                const QModelIndex index = view->listModel()->index(row);
                // A row outside the visible part has a rectangle outside the viewport, where a
                // click would miss it, so it is scrolled into view first.
                view->list()->scrollTo(index);
                QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                                  view->list()->visualRect(index).center());
                // With waitForText false the result says just that the row was found and clicked.
                // That is for clicks which are expected to leave the selection as it was, where
                // waiting for the new name would run into the timeout.
                return !waitForText || eventually([&] {
                    // The name alone is not enough, as the text arrives after the selection. A
                    // refused text counts as arrived too: the link out of the folder ends with an
                    // error and no content.
                    return selectedName() == name &&
                           (hooks().selectedHookContent.get() || hooks().selectedHookError.get()) &&
                           view->detailPage() != QLatin1String("loading");
                });
            }
        }
        return false;
    }
    void openSamples()
    {
        const auto &rows = view->listModel()->rows();
        for (int row = 0; row < rows.size(); ++row) {
            // An open group is passed over, since a second click would not serve to open it.
            // Calling this when the samples are already listed therefore does nothing.
            if (rows[row].kind == HookListRow::Kind::sampleGroup && !rows[row].expanded) {
                QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                                  view->list()->visualRect(view->listModel()->index(row)).center());
                // The click can change the rows this loop is reading, so it stops here and does
                // not go on to the next one.
                return;
            }
        }
    }
    // The visible action buttons of the detail header, left to right.
    [[nodiscard]] QStringList actions() const
    {
        QList<QWidget *> shown;
        for (QAbstractButton *button : view->findChild<QWidget *>(QStringLiteral("hookDetailHeader"))
                                           ->findChildren<QAbstractButton *>()) {
            // Visibility is measured up to the view, so a button inside a hidden container is left
            // out as well. The copy button belongs to the path and not to the actions, so it is
            // skipped by name.
            if (button->isVisibleTo(view.get()) && button->objectName() != QLatin1String("copyHookPath"))
                shown.append(button);
        }
        // findChildren follows the order of creation, not of layout. Sorting by x gives the order
        // on screen; x is relative to the parent, so this holds for buttons that share one.
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QStringList names;
        for (QWidget *widget : shown)
            names.append(widget->accessibleName());
        return names;
    }
    // Returns null for an unknown object name, and the callers use the result unchecked, so a
    // renamed button must be renamed in these tests too.
    [[nodiscard]] QPushButton *button(const char *objectName) const
    {
        return view->findChild<QPushButton *>(QLatin1String(objectName));
    }
    void typeInEditor(const QString &text) const
    {
        // The cursor is moved to the end first, so the typed text is added to the file's text
        // wherever the cursor stood before.
        QTextCursor cursor = view->editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        view->editor()->setTextCursor(cursor);
        // Line breaks are sent as the Return key, as a user would type them. "echo more\n" splits
        // into "echo more" and an empty part: the words are typed, then Return, then nothing more.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(view->editor(), Qt::Key_Return);
            QTest::keyClicks(view->editor(), lines[i]);
        }
    }

    // The order of the members matters. They are destroyed from the last to the first, so the view
    // goes before the folders, the state it was built on and the harness that started that state.
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    test::TestRepository repository = test::TestRepository::init();
    test::TemporaryDirectory outside{QStringLiteral("outside-hooks")};
    std::unique_ptr<HooksWorkspaceView> view;
};

// Walks through one hook of each kind and compares the whole list of actions, so an extra button
// fails the test as well as a missing one. The steps build on each other: the hook enabled on the
// way stays enabled for the rest.
TEST(HooksWorkspace, HeaderListAndTheActionsEachKindOffers)
{
    ScreenFixture f;
    // Active are pre-commit, pre-rebase and the link commit-msg; inactive is post-merge. The
    // sample is in neither count, and the third pill comes from the hook manager's config file,
    // not from the hook of the same name.
    EXPECT_EQ(f.view->headerPills(), (QStringList{QStringLiteral("3 active"), QStringLiteral("1 inactive"),
                                                  QStringLiteral("pre-commit")}));
    ASSERT_TRUE(f.click(QStringLiteral("commit-msg")));

    // A link out of the folder: no toggle and no editing, but opening, reveal and delete.
    EXPECT_EQ(f.actions(), (QStringList{QStringLiteral("Open in Editor"),
                                        QStringLiteral("Reveal commit-msg in File Manager"),
                                        QStringLiteral("Delete commit-msg")}));
    EXPECT_TRUE(f.view->findChild<QLabel *>(QStringLiteral("externalSymlinkCaption"))->isVisible());

    ASSERT_TRUE(f.click(QStringLiteral("pre-commit")));
    EXPECT_EQ(f.actions(), (QStringList{QStringLiteral("Disable"), QStringLiteral("Edit"), QStringLiteral("Open in Editor"),
                                        QStringLiteral("Reveal pre-commit in File Manager"),
                                        QStringLiteral("Delete pre-commit")}));
    EXPECT_EQ(f.view->preview()->toPlainText(), QStringLiteral("#!/bin/sh\necho active\n"));
    // The spy must exist before the click, as it records just the signals sent after it was made.
    QSignalSpy opened(f.view.get(), &HooksWorkspaceView::openInEditorRequested);
    f.button("openHookInEditor")->click();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().toString(), f.hooksDir() + QStringLiteral("/pre-commit"));
    f.view->findChild<QToolButton *>(QStringLiteral("copyHookPath"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), f.hooksDir() + QStringLiteral("/pre-commit"));
    EXPECT_EQ(f.state->statusMessage.get(), QStringLiteral("Copied hook path"));
    // The path itself can be selected, a part of it as well as the whole.
    auto *path = f.view->findChild<SelectableLabel *>();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->text(), f.hooksDir() + QStringLiteral("/pre-commit"));
    // Four characters from the start stand for any part of the path; a label that could select
    // only the whole would fail here.
    path->setSelection(0, 4);
    EXPECT_EQ(path->selectedText(), path->text().left(4));

    // Past the preview limit: the notice, and changes only in an outside editor.
    ASSERT_TRUE(f.click(QStringLiteral("pre-rebase")));
    const auto *notice = f.view->findChild<QWidget *>(QStringLiteral("hookTruncationNotice"));
    EXPECT_TRUE(notice->isVisible());
    // Its symbol before the text, and the divider under the bar.
    const QList<QLabel *> noticeLabels = notice->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(noticeLabels.cbegin(), noticeLabels.cend(), [](const QLabel *label) { return !label->pixmap().isNull(); }));
    EXPECT_TRUE(notice->findChild<Divider *>());
    EXPECT_FALSE(f.button("editHook")->isVisible());
    // The preview is cut at exactly the limit: of the 600,010 bytes in the file, the first
    // hookContentLimitBytes are shown.
    EXPECT_EQ(f.view->preview()->toPlainText().size(), HooksState::hookContentLimitBytes);

    // The toggle names what it does and does it.
    ASSERT_TRUE(f.click(QStringLiteral("post-merge")));
    EXPECT_EQ(f.button("toggleHook")->text(), QStringLiteral("Enable"));
    // Enabling turns the fourth file executable, so the pill goes from 3 to 4 active. The pill is
    // waited for first, and then the file on disk is checked, so the count is not just a change on
    // screen.
    f.button("toggleHook")->click();
    ASSERT_TRUE(eventually([&] { return f.view->headerPills().first() == QLatin1String("4 active"); }));
    EXPECT_TRUE(QFileInfo(f.hooksDir() + QStringLiteral("/post-merge")).isExecutable());
    EXPECT_EQ(f.button("toggleHook")->text(), QStringLiteral("Disable"));

    ASSERT_TRUE(f.click(QStringLiteral(".pre-commit-config.yaml")));
    EXPECT_EQ(f.actions(), (QStringList{QStringLiteral("Open in Editor"), QStringLiteral("Reveal in File Manager")}));
    // The sample's row is not listed while its group is closed, and click would return false
    // without this step.
    f.openSamples();
    ASSERT_TRUE(f.click(QStringLiteral("pre-push.sample")));
    EXPECT_EQ(f.actions(), (QStringList{QStringLiteral("Activate Hook"), QStringLiteral("Reveal in File Manager")}));
    f.button("activateHook")->click();
    // Activating makes a hook named without the .sample ending and selects it, which shows that
    // the list was reloaded around the new file.
    ASSERT_TRUE(eventually([&] { return f.selectedName() == QLatin1String("pre-push"); }));
    EXPECT_TRUE(QFileInfo(f.hooksDir() + QStringLiteral("/pre-push")).isExecutable());

    // The filter as typed; the clear button empties it.
    QTest::keyClicks(f.view->filterField(), QStringLiteral("nothing-like-it"));
    EXPECT_EQ(f.view->listModel()->rows().first().title, QStringLiteral("No matching hooks"));
    f.view->findChild<QToolButton *>(QStringLiteral("clearHooksFilter"))->click();
    EXPECT_TRUE(f.view->filterField()->text().isEmpty());
}

// Follows one draft through the ways of leaving it: another row, another section, a reload and
// Cancel. The confirmer records each alert, so the growing number of alerts shows which of these
// asked and which did not.
TEST(HooksWorkspace, TheDraftIsDroppedOnlyOnTheUsersWord)
{
    ScreenFixture f;
    ASSERT_TRUE(f.click(QStringLiteral("pre-commit")));
    // Unchanged text: another hook is chosen without a question and the edit ends.
    f.button("editHook")->click();
    ASSERT_TRUE(f.view->isEditing());
    EXPECT_TRUE(f.hooks().isEditingHook.get());
    ASSERT_TRUE(f.click(QStringLiteral("post-merge")));
    EXPECT_FALSE(f.view->isEditing());
    EXPECT_FALSE(f.hooks().isEditingHook.get());
    EXPECT_TRUE(f.harness.confirmer->alerts.isEmpty());

    ASSERT_TRUE(f.click(QStringLiteral("pre-commit")));
    f.button("editHook")->click();
    f.typeInEditor(QStringLiteral("echo more\n"));
    const QString draft = QStringLiteral("#!/bin/sh\necho active\necho more\n");
    EXPECT_EQ(f.view->draftContent(), draft);
    // Clicking the selected row does nothing, even now.
    ASSERT_TRUE(f.click(QStringLiteral("pre-commit"), false));
    EXPECT_TRUE(f.harness.confirmer->alerts.isEmpty());

    // An answer is the index of the alert's button: here 1 keeps the draft and 0 discards it. It
    // has to be set before the action that raises the question.
    f.harness.confirmer->answers = {1};
    ASSERT_TRUE(f.click(QStringLiteral("post-merge"), false));
    ASSERT_EQ(f.harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(f.harness.confirmer->alerts.last(), HooksWorkspaceView::discardAlert(QStringLiteral("pre-commit")));
    // Keeping the draft also keeps the selection. Otherwise the editor would hold the text of
    // pre-commit while post-merge was the selected hook, and a save could go to the wrong file.
    EXPECT_EQ(f.selectedName(), QStringLiteral("pre-commit"));
    EXPECT_EQ(f.view->draftContent(), draft);
    EXPECT_TRUE(f.view->isEditing());

    // Leaving the section asks too; keeping the draft comes back to it.
    f.harness.confirmer->answers = {1};
    f.state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::history));
    // The alert is waited for before the section is checked. The section was hooks before the
    // switch as well, so checking it alone would not show that the question had been asked.
    ASSERT_TRUE(eventually([&] { return f.harness.confirmer->alerts.size() == 2; }));
    ASSERT_TRUE(eventually([&] { return f.state->activeSection.get().kind() == WorkspaceSection::Kind::hooks; }));
    EXPECT_TRUE(f.view->isEditing());
    EXPECT_EQ(f.view->draftContent(), draft);

    // A reload that selects another hook asks as well; discarding takes the new hook's text.
    f.harness.confirmer->answers = {0};
    // Passing a path makes the reload select that hook, so the selection changes under the open
    // editor without a click in the list.
    f.hooks().refreshHooks(f.hooksDir() + QStringLiteral("/post-merge"));
    ASSERT_TRUE(eventually([&] { return f.harness.confirmer->alerts.size() == 3; }));
    ASSERT_TRUE(eventually([&] { return f.view->detailPage() == QLatin1String("preview"); }));
    EXPECT_FALSE(f.view->isEditing());
    EXPECT_EQ(f.selectedName(), QStringLiteral("post-merge"));
    // Discarding drops the draft without writing it: the line "echo more" never reached the file.
    EXPECT_EQ(f.read(QStringLiteral("pre-commit")), QByteArray("#!/bin/sh\necho active\n"));

    // Cancel puts the text back; leaving with an unchanged draft ends the edit unasked.
    ASSERT_TRUE(f.click(QStringLiteral("pre-commit")));
    f.button("editHook")->click();
    // One typed character makes the draft differ from the file, so the next step shows that Cancel
    // itself drops changes, not that there were none.
    f.typeInEditor(QStringLiteral("x"));
    f.button("cancelHookEdit")->click();
    EXPECT_FALSE(f.view->isEditing());
    EXPECT_EQ(f.view->draftContent(), QStringLiteral("#!/bin/sh\necho active\n"));
    f.button("editHook")->click();
    f.state->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::history));
    ASSERT_TRUE(eventually([&] { return !f.view->isEditing(); }));
    // Still the three alerts from the row, the section and the reload. Neither Cancel nor leaving
    // with an unchanged draft has added one.
    EXPECT_EQ(f.harness.confirmer->alerts.size(), 3);
}

// Saves once with the file untouched, then three times over a file rewritten during the edit, once
// for each answer to the question. The last part deletes the hook, first refused and then
// confirmed.
TEST(HooksWorkspace, SavingAndAFileChangedMeanwhile)
{
    ScreenFixture f;
    ASSERT_TRUE(f.click(QStringLiteral("pre-commit")));
    f.button("editHook")->click();
    f.typeInEditor(QStringLiteral("echo saved\n"));
    f.button("saveHook")->click();
    ASSERT_TRUE(eventually([&] { return !f.view->isEditing(); }));
    EXPECT_EQ(f.read(QStringLiteral("pre-commit")), QByteArray("#!/bin/sh\necho active\necho saved\n"));
    // After a save the saved text is the new base, so the draft counts as unchanged and leaving
    // would raise no question.
    EXPECT_EQ(f.view->draftContent(), f.view->editBaseContent());
    EXPECT_TRUE(f.button("editHook")->isVisible());
    ASSERT_TRUE(eventually([&] { return f.view->preview()->toPlainText().endsWith(QLatin1String("saved\n")); }));

    // One answer to the question and what must hold afterwards: whether the editor stays open, and
    // what the file contains.
    struct Case {
        int answer;
        bool editing;
        QByteArray onDisk;
    };
    const QByteArray theirs = "#!/bin/sh\necho theirs\n";
    // The order is deliberate. Answer 2 goes back to the editor and leaves the file alone, so
    // answer 1 can then save that same draft over it. Answer 0 drops a fresh draft and takes the
    // file's text.
    for (const Case &c : {Case{2, true, theirs}, Case{1, false, QByteArray("#!/bin/sh\necho active\necho saved\nmine\n")},
                          Case{0, false, theirs}}) {
        // After answer 2 the editor is still open with its draft. Typing again would give two
        // "mine" lines, and the text expected for answer 1 has one.
        if (!f.view->isEditing()) {
            ASSERT_TRUE(eventually([&] { return f.button("editHook")->isVisible(); }));
            f.button("editHook")->click();
            f.typeInEditor(QStringLiteral("mine\n"));
        }
        // Written after the edit began, so the file no longer matches the text the draft started
        // from. That difference is what makes the save ask.
        f.write(QStringLiteral("pre-commit"), theirs);
        // Alerts add up over the rounds, so each round counts from where it began.
        const qsizetype before = f.harness.confirmer->alerts.size();
        f.harness.confirmer->answers = {c.answer};
        f.button("saveHook")->click();
        ASSERT_TRUE(eventually([&] { return f.harness.confirmer->alerts.size() == before + 1; }));
        EXPECT_EQ(f.harness.confirmer->alerts.last(), HooksWorkspaceView::changedOnDiskAlert(QStringLiteral("pre-commit")));
        // Editor and file are checked together, because the save and the reload finish after the
        // click and either one may be ready first.
        ASSERT_TRUE(eventually([&] { return f.view->isEditing() == c.editing && f.read(QStringLiteral("pre-commit")) == c.onDisk; }))
            << c.answer;
        if (c.answer == 2) {
            EXPECT_TRUE(f.view->draftContent().endsWith(QLatin1String("mine\n")));
        }
        if (c.answer == 0) {
            // Reloaded from disk: the file's current text is shown.
            EXPECT_TRUE(eventually([&] { return f.view->preview()->toPlainText() == QString::fromUtf8(theirs); }));
        }
    }

    // Deleting asks first; only its first button deletes.
    const GitHookEntry entry = *f.hooks().selectedHook.get();
    f.harness.confirmer->answers = {1};
    f.view->findChild<QToolButton *>(QStringLiteral("deleteHook"))->click();
    EXPECT_EQ(f.harness.confirmer->alerts.last(), HooksWorkspaceView::deleteAlert(entry, f.hooks().hooksSnapshot.get()));
    EXPECT_TRUE(QFileInfo::exists(f.hooksDir() + QStringLiteral("/pre-commit")));
    f.harness.confirmer->answers = {0};
    f.view->findChild<QToolButton *>(QStringLiteral("deleteHook"))->click();
    EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(f.hooksDir() + QStringLiteral("/pre-commit")); }));
}

// Three wordings, tried in order of how far the deletion reaches: a shared folder, a file tracked
// in the repository, any other hook. deleteAlert needs no view, so made-up values are enough here.
TEST(HooksWorkspace, TheDeleteQuestionWarnsOfASharedFolderFirst)
{
    GitHookEntry hook;
    hook.name = QStringLiteral("pre-commit");
    hook.path = QStringLiteral("/home/u/hooks/pre-commit");
    hook.isTrackedInRepo = true;
    GitHooksSnapshot shared;
    shared.isGlobalHooksPath = true;
    shared.configuredHooksOrigin = QStringLiteral("global");
    // This hook is both tracked and in a shared folder, and the shared warning wins because it
    // concerns other repositories too. The word in brackets is configuredHooksOrigin.
    EXPECT_EQ(HooksWorkspaceView::deleteAlert(hook, shared).informativeText,
              QStringLiteral("Warning: This repository uses a global core.hooksPath (global). Deleting "
                             "'/home/u/hooks/pre-commit' affects all repositories using it."));
    // Without a snapshot nothing is known of a shared folder, so the same hook falls through to
    // the tracked wording.
    EXPECT_EQ(HooksWorkspaceView::deleteAlert(hook, std::nullopt).informativeText,
              QStringLiteral("This hook is inside your repository working tree (/home/u/hooks/pre-commit). Deleting it "
                             "will modify your working copy."));
    hook.isTrackedInRepo = false;
    EXPECT_EQ(HooksWorkspaceView::deleteAlert(hook, GitHooksSnapshot{}).informativeText,
              QStringLiteral("This will permanently delete '/home/u/hooks/pre-commit'."));
}

// Takes the sheet through a standard name, a blank one, a name already in use and a good one. The
// same sheet stays open until the last of these succeeds.
TEST(HooksWorkspace, TheNewHookSheet)
{
    ScreenFixture f;
    for (QPushButton *button : f.view->findChildren<QPushButton *>()) {
        if (button->accessibleName() == QLatin1String("New Hook"))
            button->click();
    }
    NewHookSheet *sheet = f.view->newHookSheet();
    ASSERT_NE(sheet, nullptr);
    // pre-commit and commit-msg exist.
    EXPECT_EQ(sheet->selection(), QStringLiteral("prepare-commit-msg"));
    EXPECT_EQ(sheet->locationLine()->text(), QStringLiteral("Will be created in .git/hooks"));
    EXPECT_TRUE(sheet->summaryLine()->isVisibleTo(sheet));

    // The custom entry is found by its data and not by its label or position, so neither a new
    // wording nor another hook type in the list breaks this step.
    sheet->hookType()->setCurrentIndex(sheet->hookType()->findData(NewHookSheet::customTag));
    EXPECT_TRUE(sheet->customName()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->summaryLine()->isVisibleTo(sheet));
    // Spaces alone are no name, so the button stays off although the field is not empty.
    QTest::keyClicks(sheet->customName(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // An existing file is refused; the sheet stays with the engine's message.
    sheet->customName()->setText(QStringLiteral("  pre-commit "));
    sheet->createButton()->click();
    ASSERT_TRUE(eventually([&] { return !sheet->errorText().isEmpty(); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->customName()->text(), QStringLiteral("  pre-commit "));

    sheet->customName()->setText(QStringLiteral("  my-check "));
    // Without the tick the new file gets no execute bit, so the hook is created inactive.
    sheet->executable()->setChecked(false);
    QTest::keyClick(sheet->customName(), Qt::Key_Return);
    // The view gives null again once the sheet has closed, and it closes after the file was
    // created. The file can therefore be checked directly below.
    ASSERT_TRUE(eventually([&] { return f.view->newHookSheet() == nullptr; }));
    const QString created = f.hooksDir() + QStringLiteral("/my-check");
    ASSERT_TRUE(QFileInfo::exists(created));
    EXPECT_FALSE(QFileInfo(created).isExecutable());
    EXPECT_TRUE(eventually([&] { return f.selectedName() == QLatin1String("my-check"); }));
}

// Uses the whole window in place of ScreenFixture, because the subtitle and the sidebar lie
// outside the hooks view. Both must follow the same count of active hooks.
TEST(HooksWorkspace, TheWindowCountsActiveHooksInTheSubtitleAndTheSidebar)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const QString hooks = repository.gitDir() + QStringLiteral("/hooks");
    QDir(hooks).removeRecursively();
    QDir().mkpath(hooks);
    const auto write = [&](const QString &name, unsigned mode) {
        QFile file(hooks + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // chmod sets the exact mode whatever the umask or the file's earlier mode, so the second
        // call can turn an inactive file into an active one.
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), mode), 0);
    };
    write(QStringLiteral("pre-commit"), 0755);
    write(QStringLiteral("post-merge"), 0644);
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    test::showRepository(*state, repository.path());
    MainWindowController window(state.get());
    window.commands().setConfirmer(harness.confirmer);
    // The factory is set before the section is selected, so the window can build the hooks screen
    // when that section is chosen.
    window.setScreenFactory(buildWorkspaceScreen);
    window.resize(1200, 760);
    window.show();
    // Gives no value both when the sidebar has no hooks row and when the row has no badge, so it
    // can be polled while the tree is still being filled.
    const auto badge = [&]() -> std::optional<QString> {
        const SidebarNode *node = window.sidebarOutline()->sidebarModel().tree().node(QStringLiteral("ws:hooks"));
        return node ? std::get<SidebarWorkspaceItem>(node->payload).badge : std::nullopt;
    };
    window.selectSection(WorkspaceSection::of(WorkspaceSection::Kind::hooks));
    EXPECT_TRUE(eventually([&] {
        return window.toolbar()->subtitleLabel()->accessibleDescription() == QStringLiteral("Git Hooks (1 active)");
    })) << window.toolbar()->subtitleLabel()->accessibleDescription().toStdString();
    EXPECT_TRUE(eventually([&] { return badge() == QStringLiteral("1"); }));

    // A second hook made executable counts once the screen reloads, in both places.
    write(QStringLiteral("post-merge"), 0755);
    // No path is passed, so the reload asks for no particular hook. The state is read again from
    // the disk here, and the new mode counts from then on.
    state->hooks().refreshHooks(std::nullopt);
    EXPECT_TRUE(eventually([&] {
        return window.toolbar()->subtitleLabel()->accessibleDescription() == QStringLiteral("Git Hooks (2 active)") &&
               badge() == QStringLiteral("2");
    }));
}

// Checks reach by keys and names first, then renders the screen with a long name, at its smallest
// size, with a cut preview and with nothing selected.
TEST(HooksWorkspace, ReachedByKeyboardAndScreenReaderAndRendered)
{
    const QString longName = QStringLiteral("post-checkout-with-a-very-long-custom-name-that-will-not-fit");
    ScreenFixture f(longName);
    EXPECT_EQ(test::unnamedControls(*f.view), QStringList());

    // The arrow keys choose hooks; Tab leaves the list.
    f.view->list()->setFocus();
    // Any change of name will do, so the test does not depend on which hook follows the first in
    // the list.
    const QString before = f.selectedName();
    QTest::keyClick(f.view->list(), Qt::Key_Down);
    ASSERT_TRUE(eventually([&] { return f.selectedName() != before; }));
    QTest::keyClick(f.view->list(), Qt::Key_Tab);
    // A list that took Tab for itself would trap keyboard users, so the focus has to be elsewhere
    // afterwards.
    EXPECT_NE(QApplication::focusWidget(), f.view->list());

    ASSERT_TRUE(f.click(longName));
    EXPECT_EQ(test::saveScreens(*f.view, QStringLiteral("hooks"), QSize(1100, 700)).size(), 2);
    EXPECT_EQ(test::saveScreens(*f.view, QStringLiteral("hooks"), f.view->minimumSizeHint()).size(), 2);
    // The layout is checked at the smallest size with the long name selected, the case in which
    // texts are most likely to be cut or to overlap.
    f.view->resize(f.view->minimumSizeHint());
    EXPECT_EQ(test::layoutFaults(*f.view), QStringList());
    ASSERT_TRUE(f.click(QStringLiteral("pre-rebase")));
    EXPECT_EQ(test::saveScreens(*f.view, QStringLiteral("hooks-truncated"), QSize(1100, 700)).size(), 2);
    f.hooks().selectHook(std::nullopt);
    ASSERT_TRUE(eventually([&] { return f.view->detailPage() == QLatin1String("placeholder"); }));
    EXPECT_EQ(test::saveScreens(*f.view, QStringLiteral("hooks-none-selected"), QSize(1100, 700)).size(), 2);
}

} // namespace
} // namespace brindlemoor
