// The working copy's context menu over real statuses (modified, staged, renamed, deleted, added,
// untracked, conflicted, a submodule, several rows, a name with a line break), how the mouse, the
// menu key and Shift+F10 open it, and its file commands run against real repositories: discard and
// its undo, the question before a discard undo cannot take back, ignore and exclude rules, the trash.

#include "Commands/WorkingCopyMenuItems.h"
#include "MainWindow/WorkingCopyTable.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "Windows/DialogConfirmer.h"

#include "MainWindow/WorkingCopyTableFixture.h"
#include "State/StateTestSupport.h"

#include "QStringPrinter.h"
#include "TestRepository.h"
#include "ListValues.h"
#include "ShownWindows.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// One line per item: "-" for a separator, "(title)" when it is disabled, a submenu's items indented.
QStringList outline(const QList<WorkingCopyMenuEntry> &entries, const QString &indent = {})
{
    QStringList lines;
    for (const WorkingCopyMenuEntry &entry : entries) {
        if (entry.isSeparator())
            lines.append(indent + QStringLiteral("-"));
        else
            lines.append(indent + (entry.enabled ? entry.title : QLatin1Char('(') + entry.title + QLatin1Char(')')));
        // An entry without a submenu adds nothing here. Each level adds two spaces, so submenu
        // items show up as lines like "  Mark as Resolved" and count as lines when a test cuts the
        // outline with mid().
        lines += outline(entry.submenu, indent + QStringLiteral("  "));
    }
    return lines;
}

// Searches depth first, an entry before its submenu, and returns the first match, enabled or not,
// or null. The pointer leads into the list passed in, so that list must outlive its use.
const WorkingCopyMenuEntry *find(const QList<WorkingCopyMenuEntry> &entries, const QString &title)
{
    for (const WorkingCopyMenuEntry &entry : entries) {
        if (entry.title == title)
            return &entry;
        if (const WorkingCopyMenuEntry *inner = find(entry.submenu, title))
            return inner;
    }
    return nullptr;
}

QStringList pathsOf(const QList<WorkingTreeEntry> &entries) { return test::valuesOf(entries, &WorkingTreeEntry::path); }

// Does for a built QMenu what find does for entries. It returns disabled actions too, so a caller
// that means to trigger one has to check isEnabled itself.
QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction *inner = actionTitled(action->menu(), title))
                return inner;
    }
    return nullptr;
}

TEST(WorkingCopyMenuRules, PathsBecomeLiteralPatterns)
{
    const struct {
        QString path;
        QString pattern;
    } cases[] = {
        {"a[1].txt", "a\\[1\\].txt"},
        {"#notes", "\\#notes"},
        {"x#y", "x#y"},
        {"dir/#notes", "dir/#notes"},
        {"!keep", "\\!keep"},
        {"a!b", "a!b"},
        {"*?\\", "\\*\\?\\\\"},
        {"name ", "name\\ "},
        {"two  ", "two \\ "},
        {"mid dle", "mid dle"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeGitignorePattern(c.path), c.pattern) << c.path.toStdString();
    // Escaping cannot help here, because an ignore file is read line by line. A carriage return is
    // refused just as a line feed is.
    EXPECT_FALSE(fitsOneIgnoreLine("a\nb"));
    EXPECT_FALSE(fitsOneIgnoreLine("a\r"));
    EXPECT_TRUE(fitsOneIgnoreLine("a b"));
}

TEST(WorkingCopyMenuRules, TargetsAreTheSelectionOnlyWhenTheClickIsInIt)
{
    QList<WorkingTreeEntry> rows;
    for (const char *path : {"a", "b", "c", "d"}) {
        WorkingTreeEntry entry;
        entry.path = QString::fromLatin1(path);
        rows.append(entry);
    }
    // The selection arrives as 3, 1, 2 but the targets come back in table order. Payloads and
    // copied paths depend on that order, not on the order of clicking.
    EXPECT_EQ(pathsOf(workingCopyMenuTargets(rows, 2, {3, 1, 2})), (QStringList{"b", "c", "d"}));
    EXPECT_EQ(pathsOf(workingCopyMenuTargets(rows, 0, {3, 1, 2})), QStringList{"a"});
    // -1 is what the fixture's row() gives for a path that is not listed, and 4 is one past the
    // last row. Both must give no targets even though the selection holds a valid row.
    EXPECT_TRUE(workingCopyMenuTargets(rows, -1, {1}).isEmpty());
    EXPECT_TRUE(workingCopyMenuTargets(rows, 4, {1}).isEmpty());
    EXPECT_TRUE(workingCopyMenuEntries({}).isEmpty());

    // Two conflicted files: no resolver or merge tool for either, only the sides and marking resolved.
    WorkingCopyMenuInputs inputs;
    for (const char *path : {"x", "y"}) {
        WorkingTreeEntry entry;
        entry.path = QString::fromLatin1(path);
        entry.indexStatus = entry.worktreeStatus = FileStatusCode::unmerged;
        entry.isConflicted = true;
        inputs.targets.append(entry);
    }
    const QList<WorkingCopyMenuEntry> entries = workingCopyMenuEntries(inputs);
    const WorkingCopyMenuEntry *conflicts = find(entries, "Resolve Merge Conflicts");
    ASSERT_NE(conflicts, nullptr);
    EXPECT_EQ(outline(conflicts->submenu),
              (QStringList{"Use Ours (Current Branch)", "Use Theirs (Incoming)", "-", "Mark as Resolved"}));
    EXPECT_EQ(conflicts->submenu[0].payload.paths, (QStringList{"x", "y"}));
    // Without a repository there is no place on disk: nothing to open, copy or reveal, nor to trash.
    EXPECT_EQ(find(entries, "Open 0 Items"), nullptr);
    // With no repository these items are left out, not greyed. The trash item below stays in the
    // menu but is disabled, hence the null check before it is read.
    EXPECT_EQ(find(entries, "Copy 2 File Paths"), nullptr);
    ASSERT_NE(find(entries, "Move to Trash"), nullptr);
    EXPECT_FALSE(find(entries, "Move to Trash")->enabled);
}

// Tests look at the menu in two ways: menuOn computes the entries from the state without building
// a widget, while choose builds the real QMenu and triggers an action in it. Files must be in
// place before open(), which reads the repository's status, or be followed by refresh().
class WorkingCopyMenu : public test::WorkingCopyTableFixture {
protected:
    void open()
    {
        // The opener is replaced before the table is shown. The lambdas only record the path, so a
        // command that goes through this opener starts no program.
        openTable(QSize(420, 400), [this](WorkingCopyTable &opening) {
            opening.setFileOpener({[this](const QString &path) { opened.append(path); },
                                   [this](const QString &path) { revealed.append(path); }});
        });
    }
    void select(const QStringList &files)
    {
        // The ranges are gathered first and applied once, because ClearAndSelect drops what was
        // selected before. Applied file by file, only the last one would stay selected.
        QItemSelection selection;
        for (const QString &file : files)
            selection.select(table->model()->index(row(file), 0), table->model()->index(row(file), 1));
        table->view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // The menu opened on `clicked` with `selected` selected.
    QList<WorkingCopyMenuEntry> menuOn(const QString &clicked, const QStringList &selected = {})
    {
        // The selected rows are handed over as numbers and the table's own selection is left
        // alone, so one test can ask for many menus without touching the view.
        QList<int> rows;
        for (const QString &file : selected)
            rows.append(row(file));
        return workingCopyMenuEntries(
            workingCopyMenuInputs(*state, workingCopyMenuTargets(table->model()->entries(), row(clicked), rows)));
    }
    // Chooses the item of that title in the real menu opened on the file.
    void choose(const QString &clicked, const QString &title)
    {
        // Every choice builds a fresh menu from the current rows, so a test whose files changed
        // must refresh first. A failed ASSERT leaves only this method, not the test that called
        // it.
        std::unique_ptr<QMenu> menu(table->makeContextMenu(row(clicked), nullptr));
        ASSERT_NE(menu, nullptr) << clicked.toStdString();
        QAction *action = actionTitled(menu.get(), title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        // actionTitled finds greyed items too, and a user could not choose those.
        ASSERT_TRUE(action->isEnabled()) << title.toStdString();
        action->trigger();
    }
    // The text is the action's title followed by how it finished, as in "Discard 2 files
    // succeeded". The title has to match the action's exactly.
    [[nodiscard]] QString ended(const QString &title) { return test::actionOutcome(*state, title); }
    // Selects the files and discards them from the first one's menu, agreeing to its question.
    void discardAgreeing(const QStringList &files)
    {
        select(files);
        // The answer is queued before the command runs, since the question comes up while it does.
        // 0 is the agreeing button. The menu is opened on the first file, which is in the
        // selection, so the command covers all the files.
        harness.confirmer->answers = {0};
        choose(files.first(), QStringLiteral("Discard Local Changes…"));
    }

    QStringList opened;
    QStringList revealed;
};

TEST_F(WorkingCopyMenu, EachSelectionOffersWhatFitsIt)
{
    test::TestRepository library = test::TestRepository::init();
    library.commitFile("lib.txt", "lib\n", "lib");
    for (const char *path : {"src/app/main.c", "old.txt", "gone.txt", "staged.txt", "both.txt"})
        repository.commitFile(path, "one\n", "add");
    repository.addSubmodule(library, "sub");
    // The conflict is made before the edits below, because git refuses to start a merge while
    // other changes are staged.
    repository.makeMergeConflict("clash.txt");
    repository.writeFile("src/app/main.c", "two\n");
    repository.git({"mv", "old.txt", "new.txt"});
    // Removed on disk only, so the deletion is unstaged: the menu can stage it but has nothing to
    // unstage.
    repository.removeFile("gone.txt");
    repository.writeFile("staged.txt", "two\n");
    repository.writeFile("both.txt", "two\n");
    repository.git({"add", "staged.txt", "both.txt"});
    // Written once more after the add, so the file differs both between HEAD and index and between
    // index and disk. That is the case where Stage and Unstage are enabled together.
    repository.writeFile("both.txt", "three\n");
    repository.writeFile("added.txt", "new\n");
    repository.git({"add", "added.txt"});
    // A folder and two dots in one name: the rule for the path must keep the folder, and the rule
    // for the type must take only the last suffix, "*.log" and not "*.b.log".
    repository.writeFile("build/a.b.log", "log\n");
    repository.writeFile("noext", "x\n");
    repository.writeFile("line\nbreak.txt", "x\n");
    repository.writeFile("sub/lib.txt", "changed\n");
    open();
    const QString root = repository.path();

    // The modified and the deleted file end their menus alike. The list starts with the separator
    // so that it can be appended directly.
    const QStringList tail{"-", "Discard Local Changes…", "Stash Selected File…"};
    const QStringList modifiedMenu = QStringList{"Open", "-", "Copy File Path", "Copy Relative File Path", "-",
                                                 "Show in File Manager", "-", "Show File History…", "Blame…", "-",
                                                 "Stage \"main.c\"", "(Unstage \"main.c\")", "Untrack \"main.c\"",
                                                 "Move to Trash"} + tail;
    EXPECT_EQ(outline(menuOn("src/app/main.c")), modifiedMenu);
    const QList<WorkingCopyMenuEntry> modified = menuOn("src/app/main.c");
    EXPECT_EQ(find(modified, "Copy File Path")->payload.text, root + "/src/app/main.c");
    EXPECT_EQ(find(modified, "Copy Relative File Path")->payload.text, "src/app/main.c");
    // No revision means blame of the file as it is in the working copy. The renamed and deleted
    // files below carry "HEAD" instead, since their old path is no longer on disk.
    EXPECT_EQ(find(modified, "Blame…")->payload.revision, std::nullopt);
    EXPECT_EQ(find(modified, "Open")->payload.paths, QStringList{root + "/src/app/main.c"});

    // Only staged: nothing to stage or discard, and it can be unstaged.
    EXPECT_EQ(outline(menuOn("staged.txt")).mid(10),
              (QStringList{"(Stage \"staged.txt\")", "Unstage \"staged.txt\"", "Untrack \"staged.txt\"", "Move to Trash",
                           "-", "(Discard Local Changes…)", "Stash Selected File…"}));
    // The ten lines skipped run from "Open" to the separator after "Blame…", so index 10 is the
    // Stage item. A new item above it shifts all such offsets in this test.
    EXPECT_EQ(outline(menuOn("both.txt")).mid(10, 2), (QStringList{"Stage \"both.txt\"", "Unstage \"both.txt\""}));

    // A rename's history and blame follow the name it had; a deleted file's blame is of HEAD.
    const QList<WorkingCopyMenuEntry> renamed = menuOn("new.txt");
    EXPECT_EQ(find(renamed, "Show File History…")->payload.text, "old.txt");
    EXPECT_EQ(find(renamed, "Show File History…")->payload.revision, std::nullopt);
    EXPECT_EQ(find(renamed, "Blame…")->payload.text, "old.txt");
    EXPECT_EQ(find(renamed, "Blame…")->payload.revision, "HEAD");
    const QList<WorkingCopyMenuEntry> deleted = menuOn("gone.txt");
    // Open, Show in File Manager and their separators are missing because nothing is on disk. The
    // paths can still be copied, and the trash item is only greyed.
    EXPECT_EQ(outline(deleted), (QStringList{"Copy File Path", "Copy Relative File Path", "-", "Show File History…",
                                             "Blame…", "-", "Stage \"gone.txt\"", "(Unstage \"gone.txt\")",
                                             "Untrack \"gone.txt\"", "(Move to Trash)"} + tail));
    EXPECT_EQ(find(deleted, "Blame…")->payload.revision, "HEAD");
    // An added file is tracked but in no commit yet, so both items stay and are greyed. For the
    // untracked file below they are missing altogether.
    EXPECT_EQ(outline(menuOn("added.txt")).mid(7, 2), (QStringList{"(Show File History…)", "(Blame…)"}));

    // Untracked: no history, nothing tracked to untrack, and rules anchored at the root.
    const QList<WorkingCopyMenuEntry> untracked = menuOn("build/a.b.log");
    // Without history and blame the Stage item moves up to index 7.
    EXPECT_EQ(outline(untracked).mid(7),
              (QStringList{"Stage \"a.b.log\"", "(Unstage \"a.b.log\")", "(Untrack \"a.b.log\")", "Move to Trash", "-",
                           "Discard Local Changes…", "Stash Selected File…", "-", "Ignore (.gitignore)",
                           "  Ignore \"build/a.b.log\"", "  Ignore All *.log Files", "Exclude (.git/info/exclude)",
                           "  Exclude \"build/a.b.log\"", "  Exclude All *.log Files"}));
    // The leading slash ties the rule to the repository's root, so a file of the same path deeper
    // down is not ignored. The rule for the suffix has no slash and matches in every folder.
    EXPECT_EQ(find(untracked, "Ignore \"build/a.b.log\"")->payload.paths, QStringList{"/build/a.b.log"});
    EXPECT_EQ(find(untracked, "Exclude All *.log Files")->payload.paths, QStringList{"*.log"});
    EXPECT_EQ(outline(menuOn("noext")).mid(15), (QStringList{"Ignore (.gitignore)", "  Ignore \"noext\"",
                                                             "Exclude (.git/info/exclude)", "  Exclude \"noext\""}));
    // A line break would split the rule in two: that file gets none of its own.
    const QList<WorkingCopyMenuEntry> split = menuOn("line\nbreak.txt");
    // The item is greyed, not removed. The suffix rule below stays usable because "*.txt" does not
    // contain the line break.
    EXPECT_FALSE(find(split, "Ignore \"line\nbreak.txt\"")->enabled);
    EXPECT_FALSE(find(split, "Exclude \"line\nbreak.txt\"")->enabled);
    EXPECT_EQ(find(split, "Ignore All *.txt Files")->payload.paths, QStringList{"*.txt"});

    // Conflicted: the conflict's own commands; it is neither stageable nor discardable as a change.
    const QList<WorkingCopyMenuEntry> conflicted = menuOn("clash.txt");
    // The conflict's submenu comes between the trash and the discard item. Untrack and trash stay
    // enabled, while Stage, Unstage and Discard are greyed.
    EXPECT_EQ(outline(conflicted).mid(10),
              (QStringList{"(Stage \"clash.txt\")", "(Unstage \"clash.txt\")", "Untrack \"clash.txt\"", "Move to Trash", "-",
                           "Resolve Merge Conflicts", "  (Resolve in 3-Way Editor…)",
                           "  Open in Merge Tool (git mergetool)…", "  -", "  Use Ours (Current Branch)",
                           "  Use Theirs (Incoming)", "  -", "  Mark as Resolved", "-", "(Discard Local Changes…)",
                           "Stash Selected File…"}));
    EXPECT_EQ(pathsOf(find(conflicted, "Mark as Resolved")->payload.entries), QStringList{"clash.txt"});

    // A submodule is a folder: opened, revealed and trashed like any file.
    EXPECT_EQ(outline(menuOn("sub")).first(), "Open");
    // The temporary list lives until the end of this statement, which is long enough for the
    // pointer that find returns into it.
    EXPECT_EQ(find(menuOn("sub"), "Stage \"sub\"")->enabled, true);

    // Several rows: counted titles, payloads of the rows each command fits.
    const QStringList three{"src/app/main.c", "staged.txt", "build/a.b.log"};
    const QList<WorkingCopyMenuEntry> several = menuOn("staged.txt", three);
    // Titles count all the targets, but the ignore and exclude items count only the one untracked
    // file.
    EXPECT_EQ(outline(several),
              (QStringList{"Open 3 Items", "-", "Copy 3 File Paths", "Copy 3 Relative Paths", "-",
                           "Show in File Manager", "-", "Stage 3 Items", "Unstage 3 Items", "Untrack 3 Items",
                           "Move to Trash", "-", "Discard Local Changes…", "Stash Selected Files (3)…", "-",
                           "Ignore (.gitignore)", "  Ignore 1 Selected Paths", "Exclude (.git/info/exclude)",
                           "  Exclude 1 Selected Paths"}));
    // The title says 3 but the payload holds 2, because staged.txt has nothing left to stage.
    // Unstage likewise carries only staged.txt.
    EXPECT_EQ(pathsOf(find(several, "Stage 3 Items")->payload.entries), (QStringList{"src/app/main.c", "build/a.b.log"}));
    EXPECT_EQ(pathsOf(find(several, "Unstage 3 Items")->payload.entries), QStringList{"staged.txt"});
    EXPECT_EQ(find(several, "Copy 3 Relative Paths")->payload.text, "src/app/main.c\nstaged.txt\nbuild/a.b.log");
    // Two of three on disk.
    EXPECT_EQ(outline(menuOn("gone.txt", {"gone.txt", "staged.txt", "noext"})).first(), "Open 2 Items");
    // A click outside the selection is of that row alone.
    EXPECT_EQ(outline(menuOn("noext", three)), outline(menuOn("noext")));
}

TEST_F(WorkingCopyMenu, MouseMenuKeyAndShiftF10OpenTheMenuOfTheirRow)
{
    for (const char *path : {"a.txt", "b.txt", "c.txt"})
        repository.writeFile(path, "x\n");
    open();
    select({"a.txt", "b.txt"});
    table->view()->setCurrentIndex(table->model()->index(row("b.txt"), 1));
    // Selected again because setting the current index can reduce the selection to that one row.
    // The test needs b.txt current and both rows selected.
    select({"a.txt", "b.txt"});
    table->view()->setFocus();
    const auto shownMenu = [] {
        QMenu *menu = nullptr;
        (void)eventually([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; });
        return menu;
    };
    const auto titleAndClose = [&](const QString &title) {
        QMenu *menu = shownMenu();
        if (!menu)
            return false;
        const bool found = actionTitled(menu, title) != nullptr;
        // Closed before the next step, or shownMenu would find this popup again. The menu is
        // searched first and not touched after closing.
        menu->close();
        settle();
        return found;
    };

    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), table->view()->mapToGlobal(QPoint(1, 1)));
    // sendEvent returns only when the handler does, so the test relies on the table showing its
    // menu without blocking. With a blocking exec() the next line would not be reached while the
    // menu is open.
    QCoreApplication::sendEvent(table->view(), &key);
    EXPECT_TRUE(titleAndClose("Stage 2 Items"));
    QTest::keyClick(table->view(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(titleAndClose("Stage 2 Items"));

    // A right click on a row outside the selection is of that row, and selects nothing.
    const QPoint onC = table->view()->visualRect(table->model()->index(row("c.txt"), 1)).center();
    // The press is sent as well because a press can change the selection in an item view. Press,
    // menu event and release follow the order of a real right click, and the checks at the end
    // show that a.txt and b.txt are still the two selected rows.
    QTest::mousePress(table->view()->viewport(), Qt::RightButton, {}, onC);
    QContextMenuEvent click(QContextMenuEvent::Mouse, onC, table->view()->viewport()->mapToGlobal(onC));
    QCoreApplication::sendEvent(table->view()->viewport(), &click);
    EXPECT_TRUE(titleAndClose("Stage \"c.txt\""));
    QTest::mouseRelease(table->view()->viewport(), Qt::RightButton, {}, onC);
    EXPECT_EQ(table->view()->selectionModel()->selectedRows().size(), 2);
    EXPECT_FALSE(table->view()->selectionModel()->isRowSelected(row("c.txt")));
}

TEST_F(WorkingCopyMenu, DoubleClickOnAConflictOpensTheResolverWhateverThePreference)
{
    repository.makeMergeConflict("clash.txt");
    open();
    // Set to staging on purpose: if the conflict followed the preference, the double click would
    // try to stage and no resolver would be requested.
    state->updatePreferences([](AppPreferences &p) { p.workingCopyDoubleClick = WorkingCopyDoubleClickAction::toggleStaging; });
    QStringList presented;
    QObject::connect(&state->operations(), &OperationsState::conflictResolverRequested, table.get(),
                     [&](const QString &path) { presented.append(path); });
    const QPoint onClash = table->view()->visualRect(table->model()->index(row("clash.txt"), 1)).center();
    // A Qt item view accepts a double click only on the item pressed just before. Without this
    // click the next event would be taken as a plain press.
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, onClash);
    QTest::mouseDClick(table->view()->viewport(), Qt::LeftButton, {}, onClash);
    EXPECT_EQ(presented, QStringList{"clash.txt"});
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
}

TEST_F(WorkingCopyMenu, DiscardIsUndoneByteForByte)
{
    // The length is given because the bytes contain a NUL, where a plain C string would end: 10
    // for the first line with its CRLF, 8 for "line two", 1 for the NUL, 6 for "binary", then \xff
    // and the line feed make 27. The CRLF and \xff would reveal any conversion of line ends or
    // text encoding.
    const QByteArray tracked("line one\r\nline two\0binary\xff\n", 27);
    repository.commitFile("data.bin", tracked, "data");
    repository.writeFile("data.bin", "changed\n");
    const QByteArray fresh("fresh \0\x01 bytes", 14);
    repository.writeFile("fresh.bin", fresh);
    open();
    discardAgreeing({"data.bin", "fresh.bin"});
    EXPECT_EQ(ended("Discard 2 files"), "Discard 2 files succeeded");
    // One question covers the tracked and the untracked file together.
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, "Discard unstaged changes in 2 files?");
    EXPECT_EQ(repository.readFile("data.bin"), tracked);
    EXPECT_FALSE(QFile::exists(repository.filePath("fresh.bin")));

    // A single undo brings back both files: the tracked one to its uncommitted text, the untracked
    // one from deletion.
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->operations().performUndo(std::move(done)); }));
    EXPECT_EQ(repository.readFile("data.bin"), "changed\n");
    EXPECT_EQ(repository.readFile("fresh.bin"), fresh);

    // With the warning off nothing is asked.
    state->updatePreferences([](AppPreferences &p) { p.warnWhenDiscardingChanges = false; });
    // The undo changed the files on disk, and choose can only open a menu on a row the table
    // lists.
    refresh();
    choose("data.bin", "Discard Local Changes…");
    EXPECT_EQ(ended("Discard data.bin"), "Discard data.bin succeeded");
    // Still the one alert from the first discard, so this one ran without asking.
    EXPECT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(repository.readFile("data.bin"), tracked);
}

TEST_F(WorkingCopyMenu, ADiscardUndoCannotTakeBackAsksFirstAndReturnKeepsTheFile)
{
    repository.writeFile("small.txt", "small\n");
    {
        // The inner block destroys the QFile, and so closes it, before the repository's status is
        // read.
        QFile big(repository.filePath("big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Sparse: larger than the journal keeps, without taking the disk space.
        ASSERT_TRUE(big.resize(AppState::largeFileJournalLimitBytes + 1));
    }
    // The ordinary warning is off, so a question that still appears can only be the one about what
    // undo cannot restore.
    state->updatePreferences([](AppPreferences &p) { p.warnWhenDiscardingChanges = false; });
    open();
    // This table asks through a real dialog, not the scripted confirmer. The parent is given as a
    // lambda because the confirmer is made before the table it belongs to; table.get() is read
    // only when a question is asked.
    table = std::make_unique<WorkingCopyTable>(*state, std::make_shared<DialogConfirmer>([this] { return table.get(); }));
    table->resize(420, 300);
    table->show();
    settle();
    select({"big.bin", "small.txt"});
    choose("big.bin", "Discard Local Changes…");
    ASSERT_TRUE(test::waitForShownWindow<QDialog>());
    QDialog *dialog = test::shownWindow<QDialog>();
    // Return goes to the widget with the focus, as a real key press would, or to the dialog if
    // none has it. The checks below hold only if that declines the discard.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    ASSERT_TRUE(eventually([] { return test::shownWindow<QDialog>() == nullptr; }));
    settle();
    // Nothing was started, and small.txt is kept as well although undo could have restored it: the
    // answer counts for the whole command.
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_TRUE(QFile::exists(repository.filePath("big.bin")));
    EXPECT_TRUE(QFile::exists(repository.filePath("small.txt")));

    // Chosen anyway, the discard runs and says what undo cannot bring back.
    table = std::make_unique<WorkingCopyTable>(*state, harness.confirmer);
    settle();
    discardAgreeing({"big.bin", "small.txt"});
    EXPECT_EQ(ended("Discard 2 files"), "Discard 2 files succeeded");
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    // Two files are discarded, but the question names only the one that is too large to restore.
    EXPECT_EQ(harness.confirmer->alerts[0], WorkingCopyTable::unrecoverableDiscardAlert({"big.bin"}));
    EXPECT_FALSE(QFile::exists(repository.filePath("big.bin")));
    // The discard itself succeeds, yet the notice arrives through lastError. It is polled because
    // it may come after the action has ended, and value_or covers the time when it is still empty.
    EXPECT_TRUE(eventually([&] {
        return state->lastError.get().value_or(QString()).startsWith("Undo cannot restore big.bin: larger than");
    }))
        << state->lastError.get().value_or(QString()).toStdString();
}

TEST_F(WorkingCopyMenu, IgnoreAndExcludeRulesAreWrittenEscapedAsOneStep)
{
    repository.commitFile("keep.txt", "keep\n", "first");
    for (const char *path : {"#notes", "a[1].txt", "trail ", "x y.tmp", "other.tmp"})
        repository.writeFile(path, "x\n");
    open();
    const QStringList three{"#notes", "a[1].txt", "trail "};
    select(three);
    choose("#notes", "Ignore 3 Selected Paths");
    EXPECT_EQ(ended("Add 3 rule(s) to .gitignore"), "Add 3 rule(s) to .gitignore succeeded");
    // The path is escaped first and the slash put in front afterwards: "#notes" becomes "\#notes"
    // and then "/\#notes". The blank that ends "trail " is kept by its backslash.
    EXPECT_EQ(repository.readFile(".gitignore"), "/\\#notes\n/a\\[1\\].txt\n/trail\\ \n");
    // git reads them as those very files.
    EXPECT_EQ(repository.gitText({"status", "--porcelain", "--untracked-files=all"}),
              "?? .gitignore\n?? other.tmp\n?? \"x y.tmp\"");
    EXPECT_EQ(state->operations().latestUndoLabel.get(), "Add 3 rules to .gitignore");
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->operations().performUndo(std::move(done)); }));
    // The command had created .gitignore, so undoing it removes the file and does not leave an
    // empty one.
    EXPECT_FALSE(QFile::exists(repository.filePath(".gitignore")));

    refresh();
    choose("x y.tmp", "Exclude \"x y.tmp\"");
    EXPECT_EQ(ended("Exclude 1 rule(s) locally"), "Exclude 1 rule(s) locally succeeded");
    choose("other.tmp", "Exclude All *.tmp Files");
    EXPECT_EQ(ended("Exclude 1 rule(s) locally"), "Exclude 1 rule(s) locally succeeded");
    QFile exclude(repository.gitDir() + "/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::ReadOnly));
    // Only the end is compared, since git may put its own template text into this file when it
    // creates a repository. The blank inside "x y.tmp" needs no escape.
    EXPECT_TRUE(exclude.readAll().endsWith("/x y.tmp\n*.tmp\n"));
    EXPECT_EQ(row("x y.tmp"), -1);
    EXPECT_EQ(row("other.tmp"), -1);
}

TEST_F(WorkingCopyMenu, TrashTakesTheFilesAndReportsThoseThatStay)
{
    for (const char *path : {"one.txt", "two.txt", "three.txt"})
        repository.writeFile(path, "x\n");
    open();
    select({"one.txt", "two.txt", "three.txt"});
    // One menu is kept for both triggers, so its targets are still the three files after two.txt
    // has gone.
    std::unique_ptr<QMenu> menu(table->makeContextMenu(row("one.txt"), nullptr));
    repository.removeFile("two.txt"); // gone before the command runs
    // 1 is the declining button: the question is asked and one.txt must stay.
    harness.confirmer->answers = {1};
    actionTitled(menu.get(), "Move to Trash")->trigger();
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.confirmer->alerts[0].message, "Move 3 items to Trash?");
    EXPECT_TRUE(QFile::exists(repository.filePath("one.txt")));

    harness.confirmer->answers = {0};
    actionTitled(menu.get(), "Move to Trash")->trigger();
    ASSERT_TRUE(eventually([&] { return row("one.txt") < 0 && row("three.txt") < 0; }));
    // The freedesktop trash keeps the file under files and a record of where it came from under
    // info, so both folders are checked.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    EXPECT_TRUE(QFile::exists(trash + "/files/one.txt"));
    EXPECT_TRUE(QFile::exists(trash + "/files/three.txt"));
    EXPECT_TRUE(QFile::exists(trash + "/info/one.txt.trashinfo"));
    // two.txt was already gone, and that is not reported as a failure.
    EXPECT_EQ(state->lastError.get(), std::nullopt);

    // No trash can be made: the file stays, listed, and the failure is shown.
    repository.writeFile("stays.txt", "x\n");
    const QString blocked = harness.folder().filePath("data-home");
    QDir().mkpath(blocked);
    // An ordinary file takes the name the trash folder needs, so the folder cannot be created.
    QFile(blocked + "/Trash").open(QIODevice::WriteOnly);
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
    refresh();
    choose("stays.txt", "Move to Trash");
    // The outcome is stored, not asserted, because a failed ASSERT would return before the
    // variable is put back. It belongs to the whole process, and later tests would inherit the
    // blocked folder.
    const bool reported = eventually([&] { return state->lastError.get().has_value(); });
    qputenv("XDG_DATA_HOME", dataHome);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(state->lastError.get()->startsWith("Cannot move " + repository.filePath("stays.txt") + " to the trash"))
        << state->lastError.get()->toStdString();
    EXPECT_TRUE(QFile::exists(repository.filePath("stays.txt")));
    EXPECT_TRUE(eventually([&] { return state->activeActivities->isEmpty() && row("stays.txt") >= 0; }));
}

TEST_F(WorkingCopyMenu, StageUnstageUntrackAndStashRunThroughGit)
{
    repository.commitFile("keep.txt", "keep\n", "first");
    repository.commitFile("old.txt", "old\n", "old");
    repository.commitFile("stash.txt", "base\n", "stash");
    repository.git({"mv", "old.txt", "new.txt"});
    repository.writeFile("keep.txt", "changed\n");
    repository.writeFile("fresh.txt", "fresh\n");
    repository.writeFile("stash.txt", "work\n");
    open();
    // Runs git anew on each call, so every check sees the index as it is at that moment.
    const auto cached = [&] { return repository.gitText({"diff", "--cached", "--name-status"}); };

    select({"keep.txt", "fresh.txt"});
    choose("keep.txt", "Stage 2 Items");
    EXPECT_EQ(ended("Stage 2 items"), "Stage 2 items succeeded");
    EXPECT_TRUE(cached().contains("A\tfresh.txt"));
    EXPECT_TRUE(cached().contains("M\tkeep.txt"));

    refresh();
    choose("new.txt", "Unstage \"new.txt\"");
    EXPECT_EQ(ended("Unstage new.txt"), "Unstage new.txt succeeded");
    // A staged rename is a deletion and an addition in the index. Both halves must go: unstaging
    // new.txt alone would leave old.txt staged as deleted.
    EXPECT_FALSE(cached().contains("old.txt"));
    EXPECT_FALSE(cached().contains("new.txt"));

    choose("fresh.txt", "Untrack \"fresh.txt\"");
    EXPECT_EQ(ended("Untrack fresh.txt"), "Untrack fresh.txt succeeded");
    EXPECT_FALSE(cached().contains("fresh.txt"));
    // Untracking takes the file out of the index only; the copy on disk stays.
    EXPECT_TRUE(QFile::exists(repository.filePath("fresh.txt")));

    // A message of nothing but blanks is no message.
    QList<Alert> prompts;
    // Stands in for the text dialog and answers at once with button 0 and a text of blanks and a
    // line break.
    table->setTextPrompt([&](const Alert &alert, const QString &placeholder, auto answered) {
        prompts.append(alert);
        EXPECT_EQ(placeholder, "e.g. WIP: refactor");
        answered(0, QStringLiteral(" \n "));
    });
    choose("stash.txt", "Stash Selected File…");
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].message, "Stash 'stash.txt'?");
    // The stash's own report replaces the action's once it has ended.
    EXPECT_TRUE(eventually([&] {
        return state->statusMessage.get().startsWith("Stashed stash.txt") && state->activeActivities->isEmpty();
    })) << state->statusMessage.get().toStdString();
    EXPECT_EQ(repository.readFile("stash.txt"), "base\n");
    const QString stashes = repository.gitText({"stash", "list", "--format=%s"});
    // The list has one line per stash, so a line break would mean a second stash or one left in
    // the message.
    EXPECT_FALSE(stashes.contains(QLatin1Char('\n'))) << stashes.toStdString();
    // git begins the subject with "WIP on" when it is given no message and with "On" when it is
    // given one.
    EXPECT_TRUE(stashes.startsWith("WIP on ") || stashes.startsWith("On ")) << stashes.toStdString();
}

} // namespace
} // namespace brindlemoor
