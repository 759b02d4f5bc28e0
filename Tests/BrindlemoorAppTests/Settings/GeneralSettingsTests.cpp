// The General tab's two sections: what each control writes and that it survives a restart, the
// clone folder's chooser and its home-relative display, the terminals found on PATH, the install of
// the terminal command into a temporary home, and the ignore-path editor with its rescan.

#include "Settings/GeneralSettingsTab.h"
#include "Settings/RepositoryIndexSettingsTab.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsWindow.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "Windows/BrindlemoorCLIInstaller.h"

#include "System/CommandLineLauncher.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "Settings/SettingsTestSupport.h"
#include "State/StateTestSupport.h"
#include "TemporaryDirectory.h"
#include "ShownWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace brindlemoor {
namespace {

using test::eventually;
using test::named;
using test::choose;
using test::TemporaryDirectory;

// As a person does: the folder typed into the chooser and confirmed with Return, or Escape.
void answerChooser(const std::optional<QString> &folder)
{
    QFileDialog *dialog = nullptr;
    // The condition assigns dialog as it polls, so once it holds the pointer is the very window
    // that was seen. The chooser is searched among the shown windows, so the caller needs no
    // handle to it.
    ASSERT_TRUE(eventually([&] { return (dialog = test::shownWindow<QFileDialog>()) != nullptr; }, 5000));
    if (folder) {
        // The folder has to exist for the chooser to accept it, which is why the tests create
        // theirs with mkpath first.
        dialog->selectFile(*folder);
        QTest::keyClick(dialog, Qt::Key_Return);
    } else {
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
    // Waits until the chooser is gone; otherwise the next call, which may follow at once, could
    // find this old window and answer it instead of the new one.
    ASSERT_TRUE(eventually([&] { return test::shownWindow<QFileDialog>() == nullptr; }));
}

// A file that cannot be opened reads as an empty text, so a missing launcher shows up as a failed
// comparison in the calling test.
QString installedText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// WriteOnly replaces the whole content, and the file is flushed and closed when this returns, so
// the text is complete on disk before anyone looks for it.
void writeInstalled(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(GeneralSettings, HomeRelativeForms)
{
    // One row gives a path, its form for display and its form in the ignore list. The two forms
    // differ only for the home folder itself, which is shown as "~" but stored in full in the
    // ignore list.
    struct Case {
        QString path;
        QString shown;
        QString ignored;
    };
    // The home folder is passed in, so the results do not depend on the account running the test.
    const QString home = QStringLiteral("/home/u");
    // "/home/u2/x" begins with the same characters as the home folder without lying in it: a bare
    // prefix test would turn it into "~2/x". An empty path stays empty in both forms.
    for (const Case &c : QList<Case>{
             {QStringLiteral("/home/u"), QStringLiteral("~"), QStringLiteral("/home/u")},
             {QStringLiteral("/home/u/Code"), QStringLiteral("~/Code"), QStringLiteral("~/Code")},
             {QStringLiteral("/home/u2/x"), QStringLiteral("/home/u2/x"), QStringLiteral("/home/u2/x")},
             {QStringLiteral("/srv/git"), QStringLiteral("/srv/git"), QStringLiteral("/srv/git")},
             {QString(), QString(), QString()},
         }) {
        // The path is added to the failure message, since all rows share these two lines.
        EXPECT_EQ(abbreviatedHome(c.path, home), c.shown) << c.path.toStdString();
        EXPECT_EQ(ignorePathForm(c.path, home), c.ignored) << c.path.toStdString();
    }
}

TEST(GeneralSettings, EachControlWritesItsPreferenceAndTheValueSurvivesARestart)
{
    // Two terminals on PATH before the others: the list is what is found there.
    const TemporaryDirectory bin(QStringLiteral("terminals"));
    for (const QString &name : {QStringLiteral("konsole"), QStringLiteral("xterm")}) {
        writeInstalled(bin.filePath(name), "#!/bin/sh\n");
        // Without the executable bit the files would not count as programs when PATH is searched.
        QFile::setPermissions(bin.filePath(name), QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The fakes' folder goes in front and the old PATH stays behind it, so programs the
    // application itself needs are still found.
    qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);

    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> page(makeGeneralSettingsTab(*state, nullptr));
    // Restored as soon as the page exists and before the first assertion, so a failure cannot
    // leave the changed PATH to later tests. The page has read the terminals by then.
    qputenv("PATH", oldPath);

    auto *terminal = named<QComboBox>(*page, QStringLiteral("Terminal application"));
    ASSERT_TRUE(terminal);
    // Only presence is checked, not position or count, because the machine's own PATH may add
    // further terminals to the list.
    EXPECT_GE(terminal->findText(QStringLiteral("Konsole")), 0);
    EXPECT_GE(terminal->findText(QStringLiteral("xterm")), 0);
    // "Terminal" is stored and was not found: no entry is chosen, and nothing is written.
    EXPECT_EQ(terminal->currentIndex(), -1);
    EXPECT_EQ(state->preferences->terminalApplication, QStringLiteral("Terminal"));

    auto *dates = named<QComboBox>(*page, QStringLiteral("Date format for commits"));
    ASSERT_TRUE(dates);
    // The entries spell out a fixed sample date, 26 November 2026, so their texts do not change
    // with the day the test runs.
    EXPECT_EQ(dates->itemText(0), QStringLiteral("26.11.26"));
    EXPECT_EQ(dates->itemText(3), QStringLiteral("Relative (2d ago)"));
    EXPECT_EQ(named<QComboBox>(*page, QStringLiteral("Automatically fetch remote repositories"))->currentText(),
              QStringLiteral("Every 30 Minutes"));

    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    // The control's name and the text of the entry to pick. The entry must differ from the stored
    // value, or the pick writes nothing and the count of changes below comes out short.
    struct Pick {
        QString control;
        QString entry;
    };
    const QList<Pick> picks{
        {QStringLiteral("Terminal application"), QStringLiteral("Konsole")},
        {QStringLiteral("Automatically fetch remote repositories"), QStringLiteral("Manually")},
        {QStringLiteral("History page size"), QStringLiteral("5,000 commits per page")},
        {QStringLiteral("Date format for commits"), QStringLiteral("2026-11-26")},
        {QStringLiteral("Show diffs for merge commits"), QStringLiteral("Combined diff")},
        {QStringLiteral("Double-click on file in working copy"), QStringLiteral("Toggle staging")},
        {QStringLiteral("Spacebar for file in working copy"), QStringLiteral("Do nothing")},
        {QStringLiteral("Font size for working copy items"), QStringLiteral("Large")},
        {QStringLiteral("Truncate long file names in working copy"), QStringLiteral("Truncate end")},
    };
    for (const Pick &pick : picks) {
        QComboBox *box = named<QComboBox>(*page, pick.control);
        ASSERT_TRUE(box);
        const int index = box->findText(pick.entry);
        // The entry's text goes into the message, because one loop covers all the boxes.
        ASSERT_GE(index, 0) << pick.entry.toStdString();
        choose(box, index);
        choose(box, index); // the value already stored writes nothing
    }
    named<QCheckBox>(*page, QStringLiteral("Warn when discarding changes"))->click();
    named<QCheckBox>(*page, QStringLiteral("Automatically convert ref names into valid format while typing"))->click();
    // Nine picks and two check boxes make 11 changes. If the repeated picks were saved as well, it
    // would be 20.
    EXPECT_EQ(changes.count(), picks.size() + 2);

    // A change from elsewhere shows at once.
    state->updatePreferences([](AppPreferences &preferences) { preferences.workingCopyFontSize = WorkingCopyFontSize::small; });
    // The page is told of the change but redraws later. "Small" replaces the "Large" picked above,
    // which is why the restart below expects small.
    ASSERT_TRUE(eventually([&] {
        return named<QComboBox>(*page, QStringLiteral("Font size for working copy items"))->currentText() ==
               QStringLiteral("Small");
    }));

    // The page goes first because it was built on the state; the state goes before the restart, so
    // what follows is read from storage.
    page.reset();
    state.reset();
    const std::unique_ptr<AppState> restarted = harness.started();
    const AppPreferences &stored = restarted->preferences.get();
    EXPECT_EQ(stored.terminalApplication, QStringLiteral("Konsole"));
    // Several entries are stored under other words than they show: "Manually" is never, "Do
    // nothing" is disabled and "Truncate end" is tail.
    EXPECT_EQ(stored.autoFetchInterval, AutoFetchInterval::never);
    EXPECT_EQ(stored.historyCommitLimit, HistoryCommitLimit::fiveThousand);
    EXPECT_EQ(stored.commitDateFormat, CommitDateFormatOption::isoDate);
    EXPECT_EQ(stored.mergeCommitDiffMode, MergeCommitDiffMode::combined);
    EXPECT_EQ(stored.workingCopyDoubleClick, WorkingCopyDoubleClickAction::toggleStaging);
    EXPECT_EQ(stored.workingCopySpacebar, WorkingCopySpacebarAction::disabled);
    EXPECT_EQ(stored.workingCopyFontSize, WorkingCopyFontSize::small);
    EXPECT_EQ(stored.workingCopyTruncation, FilenameTruncationMode::tail);
    // Both boxes were clicked once, so false here means that they were on by default.
    EXPECT_FALSE(stored.warnWhenDiscardingChanges);
    EXPECT_FALSE(stored.autoConvertRefNames);
}

TEST(GeneralSettings, TheCloneFolderChooserWritesThePlainPathAndCancelWritesNothing)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> page(makeGeneralSettingsTab(*state, nullptr));
    page->show();
    // Inside the home folder, so that the page can shorten it, and with a space in its name, which
    // has to come through the chooser unchanged.
    const QString code = QDir::home().filePath(QStringLiteral("Code Projects"));
    ASSERT_TRUE(QDir().mkpath(code));

    auto *choose = named<QPushButton>(*page, QStringLiteral("Choose default clone directory"));
    ASSERT_TRUE(choose);
    choose->click();
    answerChooser(code);
    // The full path is stored; the "~" form is made for display only.
    EXPECT_EQ(state->preferences->defaultCloneDirectory, code);
    EXPECT_TRUE(eventually([&] {
        // The display is found through its accessible name, which has to contain the shortened
        // path, whatever kind of widget it is.
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (widget->accessibleName() == QStringLiteral("Default clone directory ~/Code Projects"))
                return true;
        return false;
    }));

    // Starts after the first choice was saved, so any count comes from the cancelled chooser.
    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    choose->click();
    answerChooser(std::nullopt);
    EXPECT_EQ(changes.count(), 0);

    page.reset();
    state.reset();
    // The restarted state is a temporary that lives to the end of the statement, long enough for
    // the value to be read.
    EXPECT_EQ(harness.started()->preferences->defaultCloneDirectory, code);
}

// The real installer into a temporary home whose only folder is its ~/.local/bin; each install
// waits in `pending` until the test lets it finish, so the busy state can be seen.
struct TemporaryHomeInstaller {
    // The temporary folder stands in for the user's home and holds whatever the installs write.
    TemporaryDirectory home{QStringLiteral("home")};
    // Each entry, when called, runs one install and reports its result; the test takes them out
    // itself.
    QList<std::function<void()>> pending;

    // Where the install is expected to put the command; it matches the one folder handed to the
    // installer below.
    [[nodiscard]] QString launcher() const { return home.filePath(QStringLiteral(".local/bin/brindlemoor")); }
    // The returned function holds a pointer to this object, so the object must outlive the
    // AppState it is given to. The test declares it first for that reason.
    [[nodiscard]] CommandInstaller installer()
    {
        return [this](QObject *, std::function<void(const CLIInstallResult &)> done) {
            // Nothing is installed yet: the request is only queued together with its callback, and
            // the page stays busy until the entry is called.
            pending.append([this, done = std::move(done)] {
                // The install runs to its end inside this call and done gets the result at once,
                // so the page has heard the outcome when the queued entry returns.
                done(BrindlemoorCLIInstaller::install(QStringLiteral("/opt/Brindlemoor/brindlemoor"), home.path(),
                                                      std::nullopt, QStringLiteral("/bin/bash"),
                                                      {home.filePath(QStringLiteral(".local/bin"))}));
            });
        };
    }
};

TEST(GeneralSettings, InstallsTheCommandAndLeavesSomeoneElsesFileAlone)
{
    TemporaryHomeInstaller installer;
    test::StateHarness harness;
    AppStateSetup setup = harness.setup();
    // The setup has to be changed before make() builds the state from it, which is why this test
    // does not use harness.started().
    setup.installCommand = installer.installer();
    std::unique_ptr<AppState> state = harness.make(std::move(setup));
    // make() is followed by an explicit wait, so the page is built on a state that has finished
    // starting.
    ASSERT_TRUE(test::waitForStartup(*state));
    std::unique_ptr<QWidget> page(makeGeneralSettingsTab(*state, nullptr));
    page->show();
    auto *install = named<QPushButton>(*page, QStringLiteral("Install brindlemoor Command"));
    auto *busy = named<QWidget>(*page, QStringLiteral("Installing"));
    auto *result = named<QLabel>(*page, QStringLiteral("Install result"));
    ASSERT_TRUE(install && busy && result);
    // The result label exists from the start but stays hidden until there is a message to show.
    EXPECT_FALSE(result->isVisible());

    const QString installed = QStringLiteral("Installed at ~/.local/bin/brindlemoor. Run `brindlemoor .` in any repository.");
    // Fresh, then over our own launcher.
    for (int round = 0; round < 2; ++round) {
        install->click();
        // The button is off while an install is pending, so a second click cannot queue another;
        // the size check below expects exactly one.
        EXPECT_FALSE(install->isEnabled());
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(result->isVisible(), round > 0); // the last message stays meanwhile
        ASSERT_EQ(installer.pending.size(), 1);
        // Takes the entry out and calls it. The queue is empty again for the next round, and the
        // page can be checked without waiting.
        installer.pending.takeFirst()();
        EXPECT_TRUE(install->isEnabled());
        EXPECT_FALSE(busy->isVisible());
        EXPECT_EQ(result->text(), installed);
        // The label holds the outcome in a property as well as in its text, so success and failure
        // can be told apart without reading the message.
        EXPECT_TRUE(result->property("succeeded").toBool());
        // Checks the file on disk and not only the message about it.
        EXPECT_TRUE(CommandLineLauncher::isBrindlemoorLauncher(installedText(installer.launcher())));
    }

    // Someone else's file there stays as it was, and the message says so.
    QFile::remove(installer.launcher());
    writeInstalled(installer.launcher(), "#!/bin/sh\necho mine\n");
    install->click();
    installer.pending.takeFirst()();
    EXPECT_FALSE(result->property("succeeded").toBool());
    // The refusal names the full path, unlike the success message with its "~" form.
    EXPECT_EQ(result->text(), QStringLiteral("Could not install the command. ") + installer.launcher() +
                                  QStringLiteral(" already exists and was not created by Brindlemoor; remove it first."));
    EXPECT_EQ(installedText(installer.launcher()), QStringLiteral("#!/bin/sh\necho mine\n"));
}

TEST(RepositoryIndexSettings, TheIgnoreListAddsInHomeFormRemovesEveryCopyAndSurvivesARestart)
{
    test::StateHarness harness;
    // Stored before the state starts, so the list is loaded with "~/snap" twice. Duplicates from a
    // file are kept, hence three rows at first.
    harness.storePreferences([](AppPreferences &preferences) {
        preferences.indexerIgnorePaths = {QStringLiteral("~/snap"), QStringLiteral("/tmp/x"), QStringLiteral("~/snap")};
    });
    std::unique_ptr<AppState> state = harness.started();
    std::unique_ptr<QWidget> page(makeRepositoryIndexSettingsTab(*state, nullptr));
    page->show();
    auto *list = named<QListWidget>(*page, QStringLiteral("Ignore paths"));
    auto *add = named<QToolButton>(*page, QStringLiteral("Add ignore path"));
    auto *remove = named<QToolButton>(*page, QStringLiteral("Remove ignore path"));
    ASSERT_TRUE(list && add && remove);
    EXPECT_EQ(list->count(), 3);
    // Nothing is selected yet, so there is nothing the button could remove.
    EXPECT_FALSE(remove->isEnabled());
    // Reads the preference anew on each call, so every comparison sees the latest list.
    const auto paths = [&] { return state->preferences->indexerIgnorePaths; };

    const QString code = QDir::home().filePath(QStringLiteral("Code"));
    ASSERT_TRUE(QDir().mkpath(code));
    add->click();
    answerChooser(code);
    add->click();
    answerChooser(QDir::homePath());
    // New paths go to the end in the order chosen. The folder inside home is stored as "~/Code",
    // while home itself keeps its full path, as in the table of home-relative forms.
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("~/snap"), QStringLiteral("/tmp/x"), QStringLiteral("~/snap"),
                                    QStringLiteral("~/Code"), QDir::homePath()}));
    // The same folder again adds nothing and announces nothing.
    QSignalSpy changes(state.get(), &AppState::preferencesDidChange);
    add->click();
    // The chooser returns the full path, yet the list holds "~/Code", so the duplicate is only
    // noticed once the path is in its home form.
    answerChooser(code);
    EXPECT_EQ(changes.count(), 0);
    // Three stored and two added make five. The wait also lets the list catch up before a row is
    // selected in it.
    ASSERT_TRUE(eventually([&] { return list->count() == 5; }));

    // One removal takes every copy of the text; nothing is selected afterwards.
    list->setCurrentRow(0);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    // The selected row 0 and row 2 both read "~/snap", so five entries become three and the others
    // keep their order.
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("/tmp/x"), QStringLiteral("~/Code"), QDir::homePath()}));
    ASSERT_TRUE(eventually([&] { return list->count() == 3; }));
    EXPECT_FALSE(remove->isEnabled());
    // After the refill no row may become current by itself, or another click on Remove would take
    // a path nobody selected.
    EXPECT_EQ(list->currentItem(), nullptr);

    page.reset();
    state.reset();
    EXPECT_EQ(harness.started()->preferences->indexerIgnorePaths,
              (QStringList{QStringLiteral("/tmp/x"), QStringLiteral("~/Code"), QDir::homePath()}));
}

TEST(RepositoryIndexSettings, TheCountsReadInTheSingularAndThePlural)
{
    // Each noun follows its own number: only 1 takes the singular, and 0 is plural like 2.
    EXPECT_EQ(indexResultText(0, 1), QStringLiteral("Found 0 repositories in 1 directory."));
    EXPECT_EQ(indexResultText(1, 1), QStringLiteral("Found 1 repository in 1 directory."));
    EXPECT_EQ(indexResultText(2, 0), QStringLiteral("Found 2 repositories in 0 directories."));
    EXPECT_EQ(indexResultText(1, 12), QStringLiteral("Found 1 repository in 12 directories."));
}

TEST(RepositoryIndexSettings, RescanShowsScanningThenTheCountsAndTheToggleStartsNoPass)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    // An empty .git folder is enough for the pass to count its parent as a repository. It is made
    // before the rescan, so the pass can find it.
    ASSERT_TRUE(QDir().mkpath(QDir::home().filePath(QStringLiteral("indexed-here/.git"))));
    std::unique_ptr<QWidget> page(makeRepositoryIndexSettingsTab(*state, nullptr));
    auto *toggle = named<QCheckBox>(*page, QStringLiteral("Automatically index Git repositories"));
    auto *rescan = named<QPushButton>(*page, QStringLiteral("Rescan Now"));
    ASSERT_TRUE(toggle && rescan);
    // Before any pass the page shows zero for both counts.
    EXPECT_TRUE(named<QLabel>(*page, QStringLiteral("Found 0 repositories in 0 directories.")));

    // The test works from whatever the default is and expects its opposite afterwards.
    const bool wasOn = toggle->isChecked();
    toggle->click();
    EXPECT_EQ(state->preferences->autoIndexGitRepositories, !wasOn);
    // Switching the option writes the preference and nothing more; a pass starts only with the
    // button below.
    EXPECT_FALSE(state->home().isIndexingLocalRepos.get());

    rescan->click();
    // Checked without running events in between, so the click itself has to change the text and
    // disable the button.
    EXPECT_EQ(rescan->text(), QStringLiteral("Scanning…"));
    EXPECT_FALSE(rescan->isEnabled());
    // The button comes back when the pass has ended, so this also guards the counts read below.
    ASSERT_TRUE(eventually([&] { return rescan->isEnabled(); }));
    EXPECT_EQ(rescan->text(), QStringLiteral("Rescan Now"));
    const HomeState &home = state->home();
    // The repository is listed by its working folder, not by the .git folder inside it.
    EXPECT_TRUE(home.indexedLocalRepositories->contains(QDir::home().filePath(QStringLiteral("indexed-here"))));
    // The expected sentence is built from the counts the state holds, because the home folder may
    // contain more than the one folder made here.
    EXPECT_TRUE(named<QLabel>(*page, indexResultText(home.indexedLocalRepositories->size(), home.indexedDirectoryCount.get())));
    page.reset();
    state.reset();
    EXPECT_EQ(harness.started()->preferences->autoIndexGitRepositories, !wasOn);
}

TEST(GeneralSettings, BothSectionsRenderAtDefaultAndMinimumSize)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    SettingsWindow settings(*state);
    settings.show();
    settings.selectTab(SettingsTab::general);
    // The cast gives null when the tab's content is not a container of sections, and the assertion
    // stops before it is used.
    auto *sections = qobject_cast<SettingsSubTabContainer *>(settings.tabContent());
    ASSERT_TRUE(sections);
    for (const int section : {0, 1}) {
        sections->select(section);
        for (const QSize size : {QSize(900, 620), QSize(820, 500)}) {
            settings.resize(size);
            // Each call is expected to give two pictures; fewer means that a screen was not saved.
            EXPECT_EQ(test::saveScreens(settings, QStringLiteral("settings-general-section%1").arg(section), size).size(), 2);
        }
        // The end of the scrolling form: the command line tool.
        if (auto *scroll = qobject_cast<QScrollArea *>(sections->content())) {
            // Only a section whose content is itself a scroll area gets here. Its bar is moved to
            // the end, since the pictures above show the form from the top.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            test::saveScreens(settings, QStringLiteral("settings-general-end"), QSize(820, 500));
        }
        // Lists the controls a screen reader could not name; joined into the message, they tell
        // which ones failed.
        EXPECT_TRUE(test::unnamedControls(settings).isEmpty()) << test::unnamedControls(settings).join('\n').toStdString();
    }
}

} // namespace
} // namespace brindlemoor
