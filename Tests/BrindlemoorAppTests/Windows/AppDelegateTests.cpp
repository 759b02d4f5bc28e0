// The launch sequence: nothing to open (a repository around the current folder becomes a bookmark,
// bookmarks leave the folder alone), command-line paths opened in order with unresolvable ones
// reported, brindlemoor: URLs confirmed unless known, the quit rule while git works, and the menu's
// installation of the terminal command.

#include "WindowsTestSupport.h"

#include "MainWindow/MainWindowController.h"
#include "State/Home/HomeState.h"
#include "Windows/AppDelegate.h"
#include "Windows/BrindlemoorCLIInstaller.h"
#include "Windows/MainMenu.h"

#include "Git/GitActivityMonitor.h"

#include "TestRepository.h"

#include <QAction>
#include <QSignalSpy>
#include <QUrlQuery>

#include <QApplication>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::TemporaryDirectory;
using test::TestRepository;

using test::eventually;

// Runs an app delegate against a test harness that records the opened roots and answers alerts
// from a scripted list. Requests enter as launch arguments, as URLs or as a later start's
// arguments, and the tests compare what was opened with what was asked. An answer is the index of
// the alert's button, so each test sets its answers before the step that raises the question. The
// quit and install tests replace the delegate's function members, which keeps the test process
// running and the installation under the test's control. This helper lets QUrlQuery put the folder
// path into the URL's query.
QUrl openURL(const QString &path)
{
    QUrl url(QStringLiteral("brindlemoor://open"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("path"), path);
    url.setQuery(query);
    return url;
}

// The harness is declared before the delegate because the delegate is built from its manager;
// members are destroyed in reverse order, so the manager also outlives it.
class AppDelegateTest : public ::testing::Test {
protected:
    bool launch(const QStringList &arguments, const QString &currentDirectory)
    {
        // The spy is connected before launch is called, so a signal sent during the call itself is
        // counted too. The result is false if no signal comes in time.
        QSignalSpy handled(&delegate, &BrindlemoorAppDelegate::launchRequestsHandled);
        delegate.launch(arguments, currentDirectory);
        return eventually([&] { return !handled.isEmpty(); });
    }
    test::WindowsHarness harness;
    BrindlemoorAppDelegate delegate{*harness.manager};
};

TEST_F(AppDelegateTest, NothingToOpenInsideARepositoryAddsItToTheHome)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("sub/a.txt"), "a\n", QStringLiteral("first"));
    // Launched from the "sub" folder, yet the bookmark expected below is the repository's root.
    ASSERT_TRUE(launch({}, repository.filePath(QStringLiteral("sub"))));
    AppState *state = delegate.state();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(harness.openedRoots.isEmpty());
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
    ASSERT_EQ(state->home().bookmarks->size(), 1);
    EXPECT_EQ(state->home().bookmarks->first().path, repository.path());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Added ") + QFileInfo(repository.path()).fileName());
}

TEST_F(AppDelegateTest, CommandLinePathsOpenInOrderAndBadOnesAreReported)
{
    TestRepository one = TestRepository::init();
    one.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    TestRepository two = TestRepository::init();
    two.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("first"));
    const QString missing = one.filePath(QStringLiteral("no-such-folder"));
    // Four arguments give two opened roots and one alert: the dash argument is passed over in
    // silence, the missing folder is reported without stopping the rest, and the bare folder name
    // is resolved against the current directory, here the parent of the second repository.
    ASSERT_TRUE(launch({QStringLiteral("-psn_0_123"), one.path(), missing, QFileInfo(two.path()).fileName()},
                       QFileInfo(two.path()).absolutePath()));
    EXPECT_EQ(harness.openedRoots, (QStringList{one.path(), two.path()}));
    ASSERT_EQ(harness.states.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.states.confirmer->alerts.first().message,
              QStringLiteral("Brindlemoor cannot open “") + missing + QStringLiteral("”"));
}

TEST_F(AppDelegateTest, SchemeRequestsAskUnlessTheFolderIsKnown)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    // Queued before launch: declined, so nothing opens.
    harness.states.confirmer->answers = {1};
    // Index 1 is the Cancel button, as the check on the alert's buttons confirms.
    delegate.openURLs({openURL(repository.path())});
    ASSERT_TRUE(launch({}, QDir::tempPath()));
    ASSERT_EQ(harness.states.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.states.confirmer->alerts.first().message, QStringLiteral("Open repository from external link?"));
    EXPECT_EQ(harness.states.confirmer->alerts.first().buttons.at(1), QStringLiteral("Cancel"));
    EXPECT_TRUE(harness.openedRoots.isEmpty());

    // Accepted: opened. Asked again for the open folder: no question.
    harness.states.confirmer->answers = {0};
    bool done = false;
    delegate.handleOpenRequests({openURL(repository.path())}, [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(harness.openedRoots, QStringList{repository.path()});
    done = false;
    // The same folder arrives once as a scheme URL and once as a file URL. The alert count stays
    // at two, one from the declined request and one from the accepted one, so neither form asked
    // again.
    delegate.handleOpenRequests({openURL(repository.path()), QUrl::fromLocalFile(repository.path())},
                                [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(harness.states.confirmer->alerts.size(), 2);

    // A second start's URL argument is an outside request too.
    TestRepository other = TestRepository::init();
    other.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("first"));
    harness.states.confirmer->answers = {1};
    delegate.openArguments({openURL(other.path()).toString()}, QDir::homePath());
    // This call takes no completion callback, so the third alert is itself the sign that the
    // request was handled.
    ASSERT_TRUE(eventually([&] { return harness.states.confirmer->alerts.size() == 3; }));
}

TEST_F(AppDelegateTest, QuitRuleAsksOnlyWhileAnUnsafeGitCommandRuns)
{
    int quits = 0;
    // Counting calls stands in for really quitting, which would end the test run.
    delegate.quitApplication = [&] { ++quits; };
    // The monitor is shared by the whole process, so every command begun here is ended by its id;
    // one left running would affect the quit rule elsewhere.
    GitActivityMonitor &monitor = GitActivityMonitor::shared();
    const QUuid fetch = monitor.begin({QStringLiteral("fetch"), QStringLiteral("origin")});
    delegate.requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(harness.states.confirmer->alerts.isEmpty());
    monitor.end(fetch);

    BrindlemoorAppDelegate second(*harness.manager);
    second.quitApplication = [&] { ++quits; };
    const QUuid rebase = monitor.begin({QStringLiteral("rebase"), QStringLiteral("main")});
    // The answers are used in order: 0 declines and leaves the counter at 1, then 1 accepts and
    // takes it to 2.
    harness.states.confirmer->answers = {0, 1};
    second.requestQuit(); // "Don't Quit"
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(harness.states.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.states.confirmer->alerts.first().message, QStringLiteral("Git is still working (rebase)"));
    second.requestQuit(); // "Quit Anyway"
    EXPECT_EQ(quits, 2);
    monitor.end(rebase);
}

TEST_F(AppDelegateTest, TheInstallCommandItemWaitsForTheInstallationAndReportsIt)
{
    QList<std::function<void(const CLIInstallResult &)>> pending;
    // Storing the callback instead of calling it holds the installation open, so the state in
    // between can be checked before the test finishes it by hand.
    delegate.installCommand = [&](QObject *, std::function<void(const CLIInstallResult &)> done) {
        pending.append(std::move(done));
    };
    TemporaryDirectory folder;
    ASSERT_TRUE(launch({}, folder.path()));
    QAction *item = delegate.menu()->action(MainMenu::installCommandTitle);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(delegate.menu()->menus().first().items.indexOf(item), 3);

    item->trigger();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_FALSE(item->isEnabled());
    // Called directly because a disabled item no longer triggers; this shows that the action
    // itself refuses a second run.
    delegate.installCommandLineToolAction(); // a second start while one runs is ignored
    EXPECT_EQ(pending.size(), 1);
    EXPECT_TRUE(harness.states.confirmer->alerts.isEmpty());

    const QString refusal = QStringLiteral("Could not install the command. /usr/local/bin/brindlemoor already exists "
                                           "and was not created by Brindlemoor; remove it first.");
    // takeFirst removes the callback before it is called, so the list is empty again and the next
    // trigger must bring its size back to exactly one.
    pending.takeFirst()(CLIInstallResult{false, refusal});
    EXPECT_TRUE(item->isEnabled());
    ASSERT_EQ(harness.states.confirmer->alerts.size(), 1);
    EXPECT_EQ(harness.states.confirmer->alerts.last().style, Alert::Style::warning);
    EXPECT_EQ(harness.states.confirmer->alerts.last().informativeText, refusal);

    item->trigger();
    ASSERT_EQ(pending.size(), 1);
    // A second run after a failure shows that the refusal left the action usable, and success is
    // told in an informational alert instead of a warning.
    pending.takeFirst()(CLIInstallResult{true, QStringLiteral("Installed at ~/.local/bin/brindlemoor. Run `brindlemoor .` in any repository.")});
    ASSERT_EQ(harness.states.confirmer->alerts.size(), 2);
    EXPECT_EQ(harness.states.confirmer->alerts.last().style, Alert::Style::informational);
    EXPECT_EQ(harness.states.confirmer->alerts.last().message, QStringLiteral("The brindlemoor command is installed"));
}

} // namespace
} // namespace brindlemoor
