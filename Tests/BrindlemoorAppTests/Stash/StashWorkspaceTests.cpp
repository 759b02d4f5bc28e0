// The stash workspace in a real window over real repositories: stashes of tracked, staged, untracked
// and binary changes and one whose parent commit no branch holds; a hundred for the filter and the
// selection. Alerts are real message boxes answered by keys; the patch export goes through the
// window's save road and is applied back with git; each screen is rendered to the screens folder.

#include "Stash/CreateBranchFromStashSheet.h"
#include "Stash/StashActionButton.h"
#include "Stash/StashComposer.h"
#include "Stash/StashDetailPane.h"
#include "Stash/StashFiles.h"
#include "Stash/StashList.h"
#include "Stash/StashMultiSelectionPane.h"
#include "Stash/StashPieces.h"
#include "Stash/StashesWorkspaceView.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/WindowToolbar.h"
#include "MainWindow/WorkspaceScreens.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "Windows/DialogConfirmer.h"

#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "QStringPrinter.h"
#include "ScreenCapture.h"
#include "TemporaryDirectory.h"
#include "TestRepository.h"
#include "ShownWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>

namespace brindlemoor {
namespace {

using test::eventually;

// Fills 64 bytes counting up in sevens from the seed: seed 1 gives 0, 8, 15 and so on, seed 9
// gives 0, 16, 23. Two seeds thus give two different files, and the first byte is zero in both.
QByteArray binaryContent(char seed)
{
    QByteArray bytes(64, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(seed + i * 7);
    bytes[0] = '\0'; // what makes git call it binary
    return bytes;
}

// A window showing the stash section of its repository.
struct StashWindow {
    // Construction opens nothing. A test or a derived fixture first fills the repository and then
    // calls open(), so the first refresh already finds the stashes.
    StashWindow() = default;

    void open()
    {
        // The state is refreshed before the window is built on it. The confirmer and the screen
        // factory are set before the section is selected, as that is what brings the stash view
        // into being.
        state = harness.make();
        test::showRepository(*state, repository.path());
        EXPECT_TRUE(test::refreshes(*state));
        window = std::make_unique<MainWindowController>(state.get());
        // The confirmer asks for the window at the moment it needs one, through the fixture's own
        // pointer.
        window->commands().setConfirmer(std::make_shared<DialogConfirmer>([this] { return window.get(); }));
        window->setScreenFactory(buildWorkspaceScreen);
        window->resize(1200, 760);
        window->show();
        window->selectSection(WorkspaceSection::of(WorkspaceSection::Kind::stashes));
        // The wait also stores the view it finds, which the helpers below use without looking it
        // up again.
        EXPECT_TRUE(eventually([&] { return (view = window->findChild<StashesWorkspaceView *>()) != nullptr; }));
        EXPECT_TRUE(eventually([&] { return settled(); }));
        flush();
    }

    // The shown stash's detail has arrived, or nothing is to load.
    [[nodiscard]] bool settled() const
    {
        // The ids are compared because the detail of the stash selected before may still be there
        // while the new one is on its way.
        const StashState &topic = state->stash();
        return !topic.isLoadingStashDetail.get() &&
               (!topic.selectedStash.get() || (topic.selectedStashDetail.get() &&
                                               topic.selectedStashDetail.get()->stash.oid == topic.selectedStash.get()->oid));
    }
    [[nodiscard]] StashState &stash() const { return state->stash(); }
    [[nodiscard]] const QList<StashInfo> &stashes() const { return state->session().stashes.get(); }
    // Asks git itself, newest stash first, so a test can tell what the repository holds apart from
    // what the application believes.
    [[nodiscard]] QStringList stashIds() const
    {
        return repository.gitText({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // This is git's own patch, untracked files included, as raw bytes. The tests compare undone
    // drops and exported files against it.
    [[nodiscard]] QByteArray stashPatch(const QString &oid) const
    {
        return repository.git({QStringLiteral("stash"), QStringLiteral("show"), QStringLiteral("-p"),
                               QStringLiteral("--include-untracked"), oid});
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // The row is scrolled into view first, since the rectangle of a row outside the viewport
        // would send the click past the list.
        const QModelIndex index = view->listModel()->index(row);
        view->list()->scrollTo(index);
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, modifiers, view->list()->visualRect(index).center());
        // A failed ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_TRUE(eventually([&] { return settled(); }));
        flush();
    }
    // Clicks the first row, then adds each of the others with Control.
    void pick(std::initializer_list<int> rows)
    {
        // The first value is told from the others by comparing with it: {0, 50, 99} is a plain
        // click on 0, which replaces the old selection, then Control clicks on 50 and 99.
        for (const int row : rows)
            click(row, row == *rows.begin() ? Qt::KeyboardModifiers() : Qt::ControlModifier);
    }
    // Types the filter into the toolbar's search field.
    void filter(const QString &query) const
    {
        window->toolbar()->searchField()->setText(query);
        flush();
    }
    // Lets the screens redraw what the last change of the state asks for.
    static void flush()
    {
        // The second pass is for work that was queued while the first one ran.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    [[nodiscard]] QStringList selectedRefs() const
    {
        QStringList refs;
        for (const StashInfo &info : stash().selectedStashesInOrder())
            refs.append(info.refName);
        return refs;
    }
    bool actionEnded(const QString &title)
    {
        // The status text may go on after the given title. Waiting for the activities to end as
        // well means git is done before a test reads the repository.
        return eventually([&] {
            return state->statusMessage.get().startsWith(title) && state->activeActivities.get().isEmpty();
        });
    }
    void stashPush(const QStringList &options)
    {
        const test::GitOutput out = repository.gitAtNextDate(QStringList{QStringLiteral("stash"), QStringLiteral("push")} + options);
        ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    }

    // Members are destroyed from last to first, so the window goes before the state it points to,
    // and the repository outlives both. Keep this order when adding members.
    test::TestRepository repository = test::TestRepository::init();
    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindowController> window;
    // The view belongs to the window and stays null until open() has found it.
    StashesWorkspaceView *view = nullptr;
};

// Five stashes, newest first: tracked changes in two files, a staged change, an untracked file, a
// binary file, and one made on a branch deleted since, so no branch holds its parent.
struct KindsOfStashes : StashWindow {
    // The stashes are pushed oldest first, so the last one, "tracked", becomes stash@{0} and
    // "orphan" ends up as stash@{4}. Each push puts the tree back to its commit, so the next
    // change starts from there.
    KindsOfStashes()
    {
        repository.writeFile(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
        repository.writeFile(QStringLiteral("docs/guide/intro.md"), "# Intro\n");
        repository.writeFile(QStringLiteral("img.bin"), binaryContent(1));
        repository.commitAll(QStringLiteral("first"));
        // The name is read back because the first branch's name depends on git's configuration.
        main = repository.currentBranch();

        repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("gone")});
        // The commit on this branch is what the stash has as its parent. Once the branch is
        // deleted, no branch leads to that commit.
        repository.commitFile(QStringLiteral("gone.txt"), "gone\n", QStringLiteral("on gone"));
        repository.writeFile(QStringLiteral("gone.txt"), "changed on gone\n");
        stashPush({QStringLiteral("-m"), QStringLiteral("orphan")});
        repository.checkout(main);
        // The branch holds a commit merged nowhere, so git deletes it only with -D, and only after
        // another branch is checked out.
        repository.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("gone")});

        repository.writeFile(QStringLiteral("img.bin"), binaryContent(9));
        stashPush({QStringLiteral("-m"), QStringLiteral("binary")});
        repository.writeFile(QStringLiteral("notes/new.txt"), "new\n");
        // The only change here is a new file, which git leaves alone without -u; there would then
        // be nothing to stash.
        stashPush({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("untracked")});
        repository.writeFile(QStringLiteral("a.txt"), "one\ntwo\nthree\nstaged\n");
        // Staging the change puts it into the stash's index as well as its working tree.
        repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        stashPush({QStringLiteral("-m"), QStringLiteral("staged")});
        repository.writeFile(QStringLiteral("a.txt"), "zero\none\ntwo\nthree\n");
        repository.writeFile(QStringLiteral("docs/guide/intro.md"), "# Intro\n\nMore.\n");
        stashPush({QStringLiteral("-m"), QStringLiteral("tracked")});
        // Opening comes last, when all five stashes are in place for the first refresh.
        open();
    }
    QString main;
};

// A hundred stashes "work 0" (oldest) to "work 99" (newest, stash@{0}).
struct HundredStashes : StashWindow {
    // The newest stash has index 0, so stash@{n} is "work 99 - n": stash@{57}, for one, is "work
    // 42". The filter test counts on this.
    HundredStashes()
    {
        repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        for (int i = 0; i < 100; ++i) {
            repository.writeFile(QStringLiteral("a.txt"), QByteArray::number(i) + '\n');
            repository.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                            QStringLiteral("work %1").arg(i)});
        }
        open();
    }
};

// Answers the open alert with a key where a person's would land: the widget focused when it opened.
Alert answerAlert(int key)
{
    // This is called after the alert was asked for, so the question must not block its caller. The
    // key that opens it returns, and the answer is given here.
    QMessageBox *box = nullptr;
    EXPECT_TRUE(eventually([&] { return (box = test::shownWindow<QMessageBox>()) != nullptr; }));
    if (!box)
        return {};
    // The texts are copied before the key is sent, as the box may be gone once it is answered.
    Alert shown;
    shown.message = box->text();
    shown.informativeText = box->informativeText();
    // The key goes to the focused widget, so Return presses whichever button the alert made its
    // default. Without a focused widget the box itself gets it.
    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(key));
    // Waiting for the box to go keeps the next call from finding this one again.
    EXPECT_TRUE(eventually([&] { return test::shownWindow<QMessageBox>() == nullptr; }));
    return shown;
}

TEST(StashWorkspace, ShowsEachKindOfStashWithItsFilesAndDiff)
{
    KindsOfStashes screen;
    StashesWorkspaceView &view = *screen.view;
    // The loop below clicks rows 0 to 4, so the test ends here if the fixture did not produce five
    // stashes.
    ASSERT_EQ(screen.stashes().size(), 5);
    // Entering the section shows the newest stash.
    EXPECT_EQ(screen.selectedRefs(), QStringList{QStringLiteral("stash@{0}")});
    EXPECT_EQ(view.detailPage(), QStringLiteral("stash"));
    StashDetailPane &pane = *view.detailPane();

    const struct {
        int row;
        QString message;
        QStringList paths;
        bool binary;
    } kinds[] = {
        {0, QStringLiteral("tracked"), {QStringLiteral("a.txt"), QStringLiteral("docs/guide/intro.md")}, false},
        {1, QStringLiteral("staged"), {QStringLiteral("a.txt")}, false},
        {2, QStringLiteral("untracked"), {QStringLiteral("notes/new.txt")}, false},
        {3, QStringLiteral("binary"), {QStringLiteral("img.bin")}, true},
        {4, QStringLiteral("orphan"), {QStringLiteral("gone.txt")}, false},
    };
    for (const auto &kind : kinds) {
        screen.click(kind.row);
        const std::optional<StashDetail> &detail = screen.stash().selectedStashDetail.get();
        // The detail is read right after, so a missing one has to end the test.
        ASSERT_TRUE(detail) << kind.message.toStdString();
        QStringList paths;
        for (const CommitFileStat &file : detail->files)
            paths.append(file.path);
        EXPECT_EQ(paths, kind.paths) << kind.message.toStdString();
        EXPECT_EQ(detail->files.first().isBinary, kind.binary) << kind.message.toStdString();
        EXPECT_EQ(pane.findChild<QWidget *>(QStringLiteral("stashMessage"))->property("text").toString(), kind.message);
        EXPECT_EQ(pane.findChild<Pill *>(QStringLiteral("stashRefBadge"))->text(),
                  QStringLiteral("stash@{%1}").arg(kind.row));
        // Every stash's message names its branch, the deleted one too.
        EXPECT_EQ(pane.findChild<Pill *>(QStringLiteral("stashBranchCapsule"))->text(),
                  kind.row == 4 ? QStringLiteral("gone") : screen.main);
        // A binary change shows git's line saying so.
        EXPECT_EQ(pane.bodyPage(), QStringLiteral("diff")) << kind.message.toStdString();
        // One file: no all-files row.
        EXPECT_EQ(pane.fileModel()->rowCount(), paths.size() >= 2 ? paths.size() + 1 : paths.size());
    }

    // Choosing a file narrows the diff to it; choosing it again, or the all-files row, shows all.
    screen.click(0);
    // The rows of this stash are all files at 0, a.txt at 1 and intro.md at 2, which the row
    // numbers below refer to.
    ASSERT_TRUE(pane.fileModel()->hasAllFilesRow());
    pane.selectFileRow(2);
    EXPECT_EQ(pane.selectedFilePath(), QStringLiteral("docs/guide/intro.md"));
    ASSERT_TRUE(pane.shownDocument());
    EXPECT_EQ(pane.shownDocument()->files.size(), 1);
    EXPECT_EQ(pane.findChild<QLabel *>(QStringLiteral("stashFilteredFile"))->text(), QStringLiteral("Filtered: intro.md"));
    pane.selectFileRow(2);
    EXPECT_FALSE(pane.selectedFilePath());
    EXPECT_EQ(pane.shownDocument()->files.size(), 2);
    // The same choice is made with a real click, which has to end in the same state as
    // selectFileRow().
    QTest::mouseClick(pane.fileList()->viewport(), Qt::LeftButton, {},
                      pane.fileList()->visualRect(pane.fileModel()->index(1)).center());
    EXPECT_EQ(pane.selectedFilePath(), QStringLiteral("a.txt"));
    pane.selectFileRow(0);
    EXPECT_FALSE(pane.selectedFilePath());
    // Another stash shows its whole diff.
    pane.selectFileRow(1);
    // This stash holds a.txt too, so a file choice carried over from the stash before would still
    // find a match. It has to be cleared all the same.
    screen.click(1);
    EXPECT_FALSE(pane.selectedFilePath());
    EXPECT_TRUE(test::layoutFaults(view).isEmpty()) << test::layoutFaults(view).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(test::unnamedControls(view).isEmpty()) << test::unnamedControls(view).join(QLatin1Char(',')).toStdString();
}

TEST(StashWorkspace, ApplyingOneFileBringsOnlyItBack)
{
    KindsOfStashes screen;
    StashDetailPane &pane = *screen.view->detailPane();
    // The apply button beside intro.md: only that file changes.
    const QModelIndex intro = pane.fileModel()->index(2);
    // The button is an area of the row and not a widget, so its rectangle is computed from the
    // row's own by the delegate.
    QTest::mouseClick(pane.fileList()->viewport(), Qt::LeftButton, {},
                      StashFileRowDelegate::applyButtonRect(pane.fileList()->visualRect(intro)).center());
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Applied intro.md from stash@{0}")));
    // A click on the button must not also count as choosing the row, which would narrow the diff.
    EXPECT_FALSE(pane.selectedFilePath());
    EXPECT_EQ(screen.repository.readFile(QStringLiteral("docs/guide/intro.md")), "# Intro\n\nMore.\n");
    // The same stash changes a.txt as well, so its committed text shows that nothing else was
    // applied. The stash itself stays in the list.
    EXPECT_EQ(screen.repository.readFile(QStringLiteral("a.txt")), "one\ntwo\nthree\n");
    EXPECT_EQ(screen.stashes().size(), 5);
}

TEST(StashWorkspace, FilterAndSelectionFollowTheListAndTheModifiers)
{
    HundredStashes screen;
    StashesWorkspaceView &view = *screen.view;
    StashState &topic = screen.stash();
    QLineEdit &search = *screen.window->toolbar()->searchField();
    EXPECT_EQ(search.placeholderText(), QStringLiteral("Filter Stashes"));
    EXPECT_EQ(view.footerText(), QStringLiteral("100 stashes"));

    // The filter: typed into the toolbar, untrimmed; a plain substring test that ignores case.
    const struct {
        QString query;
        int listed;
        QString banner;
    } filters[] = {
        {QStringLiteral("  \n "), 100, QString()},
        {QStringLiteral("STASH@{1"), 11, QStringLiteral("Showing 11 of 100")},
        {QStringLiteral("work 42"), 1, QStringLiteral("Showing 1 of 100")},
        {screen.stashes().at(7).oid.left(9), 1, QStringLiteral("Showing 1 of 100")},
        {QStringLiteral("nothing like it"), 0, QStringLiteral("Showing 0 of 100")},
    };
    // Blank text filters nothing and shows no banner. "STASH@{1" finds stash@{1} and stash@{10} to
    // stash@{19}, 1 + 10 = 11, and the start of an id finds its one stash.
    for (const auto &f : filters) {
        screen.filter(f.query);
        EXPECT_EQ(topic.stashFilterQuery.get(), f.query);
        EXPECT_EQ(view.listModel()->rowCount(), f.listed) << f.query.toStdString();
        EXPECT_EQ(view.bannerText(), f.banner) << f.query.toStdString();
        EXPECT_EQ(view.listPage(), f.listed == 0 ? QStringLiteral("noMatches") : QStringLiteral("list"));
    }
    // Clearing on the screen empties the toolbar's field.
    view.findChild<QAbstractButton *>(QStringLiteral("clearStashFilter"))->click();
    // The button clears the filter in the state, and the toolbar's field has to follow, so the
    // test waits for it.
    EXPECT_TRUE(eventually([&] { return search.text().isEmpty(); }));
    EXPECT_EQ(view.listModel()->rowCount(), 100);

    // Clicks: plain, Ctrl toggles, Shift extends from the one selected stash only.
    screen.click(3);
    screen.click(5, Qt::ControlModifier);
    EXPECT_EQ(screen.selectedRefs(), (QStringList{QStringLiteral("stash@{3}"), QStringLiteral("stash@{5}")}));
    EXPECT_EQ(view.detailPage(), QStringLiteral("several"));
    EXPECT_EQ(view.footerText(), QStringLiteral("● 2 of 100 selected"));
    screen.click(8, Qt::ShiftModifier); // no anchor among several: a plain click
    EXPECT_EQ(screen.selectedRefs(), QStringList{QStringLiteral("stash@{8}")});
    // Stash 8 is now the one selected, so Shift extends from there up to 5: stashes 5, 6, 7 and 8.
    screen.click(5, Qt::ShiftModifier);
    EXPECT_EQ(screen.selectedRefs().size(), 4);
    EXPECT_EQ(screen.selectedRefs().first(), QStringLiteral("stash@{5}"));
    // With both keys held, Control decides: stash 6 is taken out of the four, and three remain.
    screen.click(6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen.selectedRefs().size(), 3);
    screen.click(2);
    // Taking out the last selected stash leaves an empty selection, not a fallback to another one.
    screen.click(2, Qt::ControlModifier);
    EXPECT_TRUE(screen.selectedRefs().isEmpty());
    EXPECT_EQ(view.detailPage(), QStringLiteral("empty"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("stashEmptyTitle"))->text(),
              QStringLiteral("Select a stash to inspect its diff"));

    // Shift from an anchor the filter hides: a plain click.
    screen.click(0);
    // "work 1" lists eleven stashes, "work 1" and "work 10" to "work 19". The selected stash@{0}
    // is "work 99" and is hidden.
    screen.filter(QStringLiteral("work 1"));
    screen.click(3, Qt::ShiftModifier);
    EXPECT_EQ(screen.selectedRefs().size(), 1);
    // Select all takes the listed stashes only; a hidden selected stash still counts and has its card.
    view.selectAll();
    screen.flush();
    // The eleven listed stashes take the place of the former selection.
    EXPECT_EQ(screen.selectedRefs().size(), 11);
    screen.filter(QString());
    screen.pick({0, 50, 99});
    screen.filter(QStringLiteral("work 99"));
    // The first number counts the selected stashes, hidden ones included, and the second the rows
    // listed. With only "work 99" listed that makes 3 of 1.
    EXPECT_EQ(view.footerText(), QStringLiteral("● 3 of 1 selected"));
    EXPECT_EQ(view.multiSelectionPane()->cardReferences(),
              (QStringList{QStringLiteral("stash@{0}"), QStringLiteral("stash@{50}"), QStringLiteral("stash@{99}")}));
    EXPECT_EQ(view.multiSelectionPane()->title(), QStringLiteral("3 Stashes Selected"));
    // The date range runs from the oldest to the newest.
    EXPECT_TRUE(view.multiSelectionPane()->dateRange().contains(QStringLiteral("  –  ")));
    // Delete asks once for all three, hidden one included; Escape keeps them.
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_Delete);
    const Alert asked = answerAlert(Qt::Key_Escape);
    EXPECT_EQ(asked.message, QStringLiteral("Drop 3 selected stashes?"));
    // The count comes from git, to show that Escape left the repository as it was.
    EXPECT_EQ(screen.stashIds().size(), 100);

    // Cards: taking one of two out leaves the other shown alone; inspecting narrows to one.
    screen.filter(QString());
    screen.pick({10, 11, 12});
    QList<QAbstractButton *> removes;
    // The closing brace is part of the prefix, so it fits the card of stash 12 alone; the size
    // checked below confirms one match.
    for (QAbstractButton *button : view.multiSelectionPane()->findChildren<QAbstractButton *>())
        if (button->accessibleName().startsWith(QStringLiteral("Remove stash@{12}")))
            removes.append(button);
    ASSERT_EQ(removes.size(), 1);
    removes.first()->click();
    screen.flush();
    EXPECT_EQ(screen.selectedRefs().size(), 2);
    for (QAbstractButton *button : view.multiSelectionPane()->findChildren<QAbstractButton *>())
        if (button->accessibleName() == QLatin1String("Remove stash@{11} from selection"))
            button->click();
    // With one stash left the pane turns to its detail, which has to load first.
    ASSERT_TRUE(eventually([&] { return screen.settled(); }));
    screen.flush();
    EXPECT_EQ(screen.selectedRefs(), QStringList{QStringLiteral("stash@{10}")});
    EXPECT_EQ(view.detailPage(), QStringLiteral("stash"));

    // The keyboard selects as the mouse does.
    view.list()->setFocus();
    // The key goes on from the stash the cards left selected, from 10 to 11. Shift with the same
    // key then adds 12.
    QTest::keyClick(view.list(), Qt::Key_Down);
    ASSERT_TRUE(eventually([&] { return screen.settled(); }));
    EXPECT_EQ(screen.selectedRefs(), QStringList{QStringLiteral("stash@{11}")});
    QTest::keyClick(view.list(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(screen.selectedRefs(), (QStringList{QStringLiteral("stash@{11}"), QStringLiteral("stash@{12}")}));
    QTest::keyClick(view.list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(screen.selectedRefs().size(), 100);
}

TEST(StashWorkspace, DropsAreUndoneByteForByteAndDropAllAsksTwice)
{
    KindsOfStashes screen;
    StashesWorkspaceView &view = *screen.view;
    // The ids and patches are taken before anything is dropped, to compare with what the undo
    // brings back.
    const QStringList ids = screen.stashIds();
    QList<QByteArray> patches;
    for (const QString &oid : ids)
        patches.append(screen.stashPatch(oid));

    // The header's Drop: Return drops, as the step can be undone.
    screen.click(2);
    QAbstractButton *drop = nullptr;
    for (QAbstractButton *button : view.detailPane()->findChildren<QAbstractButton *>())
        if (button->text() == QLatin1String("Drop"))
            drop = button;
    ASSERT_TRUE(drop);
    EXPECT_TRUE(drop->toolTip().contains(QStringLiteral("Ctrl+Alt+Z restores it")));
    drop->click();
    const Alert asked = answerAlert(Qt::Key_Return);
    EXPECT_EQ(asked.message, QStringLiteral("Drop stash 'stash@{2}'?"));
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Dropped 1 stash — Ctrl+Alt+Z to undo")));
    EXPECT_EQ(screen.stashIds().size(), 4);
    // Its absence by id matters more than the count, as the later stashes have moved up one place.
    EXPECT_FALSE(screen.stashIds().contains(ids[2]));
    // The stash now at its place is shown.
    ASSERT_TRUE(eventually([&] { return screen.settled() && screen.selectedRefs() == QStringList{QStringLiteral("stash@{2}")}; }));
    // The reference stash@{2} reads the same before and after the drop. The id tells that the
    // former stash@{3} has moved up and is shown.
    EXPECT_EQ(screen.stash().selectedStash.get()->oid, ids[3]);

    ASSERT_TRUE(test::finishes([&](auto done) { screen.state->operations().performUndo(done); }));
    ASSERT_TRUE(eventually([&] { return screen.stashes().size() == 5; }));
    // Equal lists mean the same commits in the same places, so the undo has to put a stash back at
    // its old position and not on top.
    EXPECT_EQ(screen.stashIds(), ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(screen.stashPatch(ids[i]), patches[i]) << i;

    // Two from the footer: Escape keeps them, Return drops both as one step, undone as one.
    screen.click(0);
    screen.click(4, Qt::ControlModifier);
    QAbstractButton *footerDrop = view.findChild<QAbstractButton *>(QStringLiteral("footerDropSelected"));
    ASSERT_TRUE(footerDrop && footerDrop->isVisible());
    EXPECT_EQ(footerDrop->text(), QStringLiteral("Drop 2…"));
    footerDrop->click();
    answerAlert(Qt::Key_Escape);
    EXPECT_EQ(screen.stashIds(), ids);
    footerDrop->click();
    const Alert two = answerAlert(Qt::Key_Return);
    EXPECT_EQ(two.message, QStringLiteral("Drop 2 selected stashes?"));
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Dropped 2 stashes — Ctrl+Alt+Z to undo")));
    EXPECT_EQ(screen.stashIds(), (QStringList{ids[1], ids[2], ids[3]}));
    // A single undo has to bring back both stashes, in their places.
    ASSERT_TRUE(test::finishes([&](auto done) { screen.state->operations().performUndo(done); }));
    ASSERT_TRUE(eventually([&] { return screen.stashes().size() == 5; }));
    EXPECT_EQ(screen.stashIds(), ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(screen.stashPatch(ids[i]), patches[i]) << i;

    // Drop all is permanent: Return keeps every stash; only the button itself removes them.
    view.confirmAndClearAllStashes();
    // Return lands on Cancel here, the default of the permanent question, so the ids below stay as
    // they were.
    const Alert all = answerAlert(Qt::Key_Return);
    EXPECT_EQ(all.message, QStringLiteral("Drop all 5 stashes?"));
    EXPECT_EQ(screen.stashIds(), ids);
    view.confirmAndClearAllStashes();
    // The box is fetched by hand because answerAlert() sends its key to the focused button, and
    // this time another one is meant.
    QMessageBox *box = nullptr;
    ASSERT_TRUE(eventually([&] { return (box = test::shownWindow<QMessageBox>()) != nullptr; }));
    QAbstractButton *dropAll = test::buttonTitled(*box, QStringLiteral("Drop All 5 Stashes"));
    ASSERT_TRUE(dropAll);
    // Space presses the focused button, so the focus is first moved from Cancel to the button that
    // drops.
    dropAll->setFocus();
    QTest::keyClick(dropAll, Qt::Key_Space);
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Drop all stashes succeeded")));
    EXPECT_TRUE(screen.stashIds().isEmpty());
    ASSERT_TRUE(eventually([&] { return screen.stashes().isEmpty(); }));
    screen.flush();
    EXPECT_EQ(view.listPage(), QStringLiteral("noStashes"));
    EXPECT_EQ(view.detailPage(), QStringLiteral("empty"));
}

TEST(StashWorkspace, ABranchMadeFromAStashHoldsItsChanges)
{
    KindsOfStashes screen;
    StashesWorkspaceView &view = *screen.view;
    screen.click(1);
    // A copy is kept because making the branch drops the stash, and its id is looked for at the
    // end.
    const StashInfo staged = screen.stash().selectedStash.get().value();
    emit view.createBranchRequested(staged);
    auto *sheet = qobject_cast<CreateBranchFromStashSheet *>(screen.window->sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameField()->text(), screen.main + QStringLiteral("-stash"));
    // A blank name cannot be submitted; Escape closes without git.
    sheet->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // Return on a blank name must leave the same sheet open, just as the button is off.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(screen.window->sheets()->activeSheet(), sheet);
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return screen.window->sheets()->activeSheet() == nullptr; }));

    // Opened again it proposes afresh; a padded name goes trimmed.
    QMenu *more = view.detailPane()->moreMenu();
    // Emitting the signal lets the menu prepare its entries without a popup on the screen.
    emit more->aboutToShow();
    QAction *create = nullptr;
    for (QAction *action : more->actions())
        if (action->text() == QStringLiteral("Create Branch from Stash…"))
            create = action;
    ASSERT_TRUE(create);
    create->trigger();
    sheet = qobject_cast<CreateBranchFromStashSheet *>(screen.window->sheets()->activeSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameField()->text(), screen.main + QStringLiteral("-stash"));
    sheet->nameField()->setText(QStringLiteral("  topic/from-stash "));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Create branch topic/from-stash from stash@{1}")));
    // The wait above matches the start of the text, which a failure could share; the whole text
    // shows that git succeeded.
    EXPECT_EQ(screen.state->statusMessage.get(), QStringLiteral("Create branch topic/from-stash from stash@{1} succeeded"));
    EXPECT_EQ(screen.repository.currentBranch(), QStringLiteral("topic/from-stash"));
    EXPECT_EQ(screen.repository.readFile(QStringLiteral("a.txt")), "one\ntwo\nthree\nstaged\n");
    // git stash branch drops the stash once it has been applied, so its id must be gone from git's
    // list.
    EXPECT_FALSE(screen.stashIds().contains(staged.oid));
    EXPECT_TRUE(eventually([&] { return screen.stashes().size() == 4; }));
}

TEST(StashWorkspace, AnExportedPatchIsGitsOwnAndAppliesBack)
{
    KindsOfStashes screen;
    test::TemporaryDirectory folder(QStringLiteral("patches"));
    QList<SaveRequest> asked;
    // The chooser answers at once with the proposed name in the test's folder, so no file dialog
    // opens, and it keeps the request for the checks below.
    screen.window->commands().setSaveChooser(
        [&](const SaveRequest &request, std::function<void(const QString &)> chosen) {
            asked.append(request);
            chosen(folder.filePath(request.proposedName));
        });
    // Row 0 changes tracked files and row 2 holds only an untracked one, which git stores in a
    // different place.
    for (int row : {0, 2}) {
        screen.click(row);
        const StashInfo shown = screen.stash().selectedStash.get().value();
        QMenu menu;
        // Filling a menu of the test's own gives the entries of that row without opening a popup.
        screen.view->fillContextMenu(menu, row);
        QAction *exportAction = nullptr;
        for (QAction *action : menu.actions())
            if (action->text() == QStringLiteral("Export as Patch…"))
                exportAction = action;
        ASSERT_TRUE(exportAction);
        exportAction->trigger();
        const QString name = QStringLiteral("stash-%1-").arg(row) + shown.shortOID() + QStringLiteral(".patch");
        ASSERT_TRUE(screen.actionEnded(QStringLiteral("Exported stash@{%1} to ").arg(row) + name));
        EXPECT_EQ(asked.last().title, QStringLiteral("Export Stash as Patch"));
        EXPECT_EQ(asked.last().proposedName, name);
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray patch = file.readAll();
        // The file must equal git's output byte for byte, with no line end or encoding changed on
        // the way to the disk.
        EXPECT_EQ(patch, screen.stashPatch(shown.oid));

        // Applied to the stash's base, it gives the stash's files.
        const QString base = folder.filePath(QStringLiteral("base-%1").arg(row));
        // The first parent of a stash is the commit it was made on. A detached worktree of it
        // takes the patch without touching the repository's own files.
        screen.repository.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                               QStringLiteral("--detach"), base, shown.oid + QStringLiteral("^1")});
        test::runGit(base, {QStringLiteral("apply"), file.fileName()});
        const QString path = row == 0 ? QStringLiteral("a.txt") : QStringLiteral("notes/new.txt");
        // A stash commit's tree holds the tracked files, while those stashed with -u sit in its
        // third parent. So a.txt is read from the stash itself and notes/new.txt from ^3.
        const QByteArray stashed = test::runGit(
            base, {QStringLiteral("show"), shown.oid + (row == 0 ? QStringLiteral("") : QStringLiteral("^3")) +
                                               QLatin1Char(':') + path});
        QFile applied(base + QLatin1Char('/') + path);
        ASSERT_TRUE(applied.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(applied.readAll(), stashed) << path.toStdString();
    }
}

TEST(StashWorkspace, TheComposerSavesWithItsMessageAndOptions)
{
    StashWindow screen;
    // git cannot stash before the first commit, so one is made before the window opens.
    screen.repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    screen.open();
    StashesWorkspaceView &view = *screen.view;
    StashComposer &composer = *view.composer();
    EXPECT_EQ(view.listPage(), QStringLiteral("noStashes"));
    EXPECT_FALSE(composer.saveButton()->isEnabled());
    EXPECT_EQ(composer.saveButton()->toolTip(), QStringLiteral("Working copy is clean — no changes to stash"));
    EXPECT_EQ(composer.badge()->text(), QStringLiteral("Clean"));
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("emptySaveStash"))->isVisible());

    // One changed path: the singular everywhere; Return saves the trimmed message, untracked files too.
    screen.repository.writeFile(QStringLiteral("a.txt"), "changed\n");
    // The file was written behind the application's back, so the state is refreshed before the
    // composer can show the change.
    ASSERT_TRUE(test::refreshes(*screen.state));
    EXPECT_TRUE(eventually([&] { return composer.saveButton()->isEnabled(); }));
    EXPECT_EQ(composer.saveButton()->toolTip(), QStringLiteral("Save 1 uncommitted change to a new stash"));
    EXPECT_EQ(composer.badge()->text(), QStringLiteral("1 changed"));
    auto *emptySave = view.findChild<QAbstractButton *>(QStringLiteral("emptySaveStash"));
    EXPECT_EQ(emptySave->text(), QStringLiteral("Save 1 Changed File to Stash"));
    // An untracked file counts as a change too, which takes the badge from 1 to 2.
    screen.repository.writeFile(QStringLiteral("loose.txt"), "loose\n");
    ASSERT_TRUE(test::refreshes(*screen.state));
    EXPECT_TRUE(eventually([&] { return composer.badge()->text() == QLatin1String("2 changed"); }));
    composer.messageField()->setText(QStringLiteral("  first save "));
    QTest::keyClick(composer.messageField(), Qt::Key_Return);
    // The field is emptied as soon as the save is asked for; this is checked before waiting for
    // git to end.
    EXPECT_TRUE(composer.messageField()->text().isEmpty());
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Save Stash succeeded")));
    ASSERT_TRUE(eventually([&] { return screen.settled() && screen.stashes().size() == 1; }));
    // git puts "On", the branch and a colon in front of a given message, and the spaces typed
    // around "first save" are gone.
    EXPECT_EQ(screen.stashes().first().message, QStringLiteral("On ") + screen.repository.currentBranch() +
                                                    QStringLiteral(": first save"));
    EXPECT_TRUE(eventually([&] { return screen.selectedRefs() == QStringList{QStringLiteral("stash@{0}")}; }));
    // The box for untracked files was left as it was at the start, so the new file went into the
    // stash and off the disk.
    EXPECT_FALSE(QFile::exists(screen.repository.filePath(QStringLiteral("loose.txt"))));

    // Untracked off and a blank message: git's own message, the untracked file stays.
    screen.repository.writeFile(QStringLiteral("a.txt"), "again\n");
    screen.repository.writeFile(QStringLiteral("loose.txt"), "loose\n");
    ASSERT_TRUE(test::refreshes(*screen.state));
    composer.untrackedBox()->setChecked(false);
    // White space alone counts as no message, so git writes its own, which begins with "WIP on ".
    composer.messageField()->setText(QStringLiteral(" \t "));
    composer.saveButton()->click();
    ASSERT_TRUE(screen.actionEnded(QStringLiteral("Save Stash succeeded")));
    // Both saves end with the same status text, so the count of two is what shows that the second
    // one has arrived.
    ASSERT_TRUE(eventually([&] { return screen.stashes().size() == 2; }));
    EXPECT_TRUE(screen.stashes().first().message.startsWith(QStringLiteral("WIP on ")));
    EXPECT_TRUE(QFile::exists(screen.repository.filePath(QStringLiteral("loose.txt"))));
    // The choice outlasts the save and is not reset for the next one.
    EXPECT_FALSE(composer.untrackedBox()->isChecked());
}

TEST(StashWorkspace, CopiesMarkTheirControlForAMomentAndMenusOpenFromTheKeyboard)
{
    KindsOfStashes screen;
    StashesWorkspaceView &view = *screen.view;
    const StashInfo shown = screen.stash().selectedStash.get().value();
    auto *chip = view.detailPane()->findChild<QAbstractButton *>(QStringLiteral("stashOidChip"));
    ASSERT_TRUE(chip);
    chip->click();
    EXPECT_EQ(QApplication::clipboard()->text(), shown.oid);
    EXPECT_EQ(screen.state->statusMessage.get(), QStringLiteral("Copied stash SHA ") + shown.shortOID());
    // The mark is a key made of the kind of value and the id, so a control can tell whether it was
    // the one copied from.
    EXPECT_EQ(view.copiedKey(), QStringLiteral("sha:") + shown.oid);
    // A second copy within the moment keeps its own mark when the first one's ends.
    QTest::qWait(700);
    // This comes about 700 ms after the first copy, and the check follows another 700 ms on. If
    // the end of the first mark cleared whatever mark is set, "other" would be lost by then.
    view.copyToClipboard(QStringLiteral("x"), QStringLiteral("other"), QStringLiteral("Copied x"));
    QTest::qWait(700);
    EXPECT_EQ(view.copiedKey(), QStringLiteral("other"));
    EXPECT_TRUE(eventually([&] { return !view.copiedKey(); }, 5000));

    // The menu key and Shift+F10 open the current row's menu, without changing the selection.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        view.list()->setFocus();
        // Row 3 becomes the current row while stash@{0} stays selected. The menu has to follow the
        // current row and leave the selection alone.
        view.list()->setCurrentIndex(view.listModel()->index(3));
        QStringList offered;
        // An open menu can hold up the call that opened it, so the reading and closing are queued
        // beforehand and run from the event loop while the menu is up.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(eventually([&] { return QApplication::activePopupWidget() != nullptr; }, 5000));
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    offered.append(action->text());
                menu->close();
            }
        });
        if (key == Qt::Key_Menu) {
            // The platform turns the menu key into a context menu event with the keyboard as its
            // reason, so that event is sent directly. Shift+F10 is sent as a key press.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), view.list()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(view.list(), &event);
        } else {
            QTest::keyClick(view.list(), key, modifiers);
        }
        // An empty list means no menu came up, and the first entry is read next.
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.first(), QStringLiteral("Apply stash@{3}"));
        EXPECT_EQ(screen.selectedRefs(), QStringList{QStringLiteral("stash@{0}")});
    }
}

TEST(StashWorkspace, ScreensRenderEmptyOneAndManySelected)
{
    // Each screen on its own, at the window's usual size and at the panes' least.
    const auto render = [](StashWindow &window, const QString &name) {
        // The screen is built anew over the window's state, without the window around it, and so
        // shows the stashes selected there.
        std::unique_ptr<QWidget> shown(buildStashScreen(*window.state, window.harness.confirmer, nullptr));
        EXPECT_TRUE(eventually([&] { return window.settled(); }));
        for (const QSize size : {QSize(1100, 700), QSize(680, 460)})
            EXPECT_EQ(test::saveScreens(*shown, name, size).size(), 2);
        // The pictures change the size, so it is set back before the layout is checked.
        shown->resize(1100, 700);
        QApplication::processEvents();
        EXPECT_TRUE(test::layoutFaults(*shown).isEmpty()) << test::layoutFaults(*shown).join(QLatin1Char('\n')).toStdString();
    };
    {
        // The inner block closes this window before the next fixture opens its own.
        StashWindow empty;
        empty.repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        empty.open();
        render(empty, QStringLiteral("stash-empty"));
    }
    KindsOfStashes screen;
    render(screen, QStringLiteral("stash-one"));
    // Entering the section has already selected stash@{0}, so these two Control clicks make three
    // selected stashes.
    screen.click(1, Qt::ControlModifier);
    screen.click(3, Qt::ControlModifier);
    render(screen, QStringLiteral("stash-many"));
}

} // namespace
} // namespace brindlemoor
