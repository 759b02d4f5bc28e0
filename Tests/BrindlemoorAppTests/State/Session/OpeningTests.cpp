// Opening a repository in a window: the trust review before anything of the repository runs,
// the first history page run beside it and shown only once it passed, overlapping opens where the
// newer wins and the older service is closed, the shared reader of a repository that two windows
// show, a folder outside any repository, and the back stack.

#include "State/StateTestSupport.h"
#include "CommitViews/CommitInspectorView.h"
#include "MainWindow/HistoryScreen.h"
#include "MainWindow/HistoryTable.h"
#include "Models/HistoryListModel.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Stash/StashState.h"
#include "State/StoredViewSettings.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Concurrency/ThreadPool.h"
#include "Git/CommonDirCoordinator.h"
#include "Repository/GitRepositoryService.h"
#include "State/Session/LaunchHistoryPage.h"
#include "State/Session/RepositoryServiceUsers.h"
#include "State/Session/RepositoryTrustReview.h"
#include "Support/OneShotEvent.h"
#include "Watcher/FSEventsWatcher.h"

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSemaphore>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace brindlemoor {
namespace {

using test::eventually;

// Holds each alert until the test answers it.
class HeldConfirmer final : public Confirmer {
public:
    // Returns at once and keeps the callback, so the open that asked stays undecided while the
    // test does other things. A second alert before an answer would replace the first one's
    // callback.
    void present(const Alert &alert, std::function<void(int)> answered) override
    {
        alerts.append(alert);
        pending = std::move(answered);
    }
    // The callback is moved out before it runs, so a question it leads to can set a new one
    // without losing it. An empty pending then also means that no question is open. Calling this
    // with none open calls an empty function, which throws.
    void answer(int button) { std::exchange(pending, {})(button); }
    QList<Alert> alerts;
    std::function<void(int)> pending;
};

// True says that the open ended, not that it succeeded: a folder outside any repository gives true
// as well.
bool opened(AppState &state, const QString &folder, bool recordHistory = true)
{
    return test::finishes([&](std::function<void()> done) { state.session().openRepository(folder, recordHistory, done); });
}

std::shared_ptr<CommonDirCoordinator> coordinatorOf(const AppState &state)
{
    // Looked up by the common git directory, which a repository and its linked worktrees share, so
    // windows on either get the same coordinator. The state must have an open repository, as its
    // service is used unchecked.
    return CommonDirRegistry::shared().coordinator(state.session().activeService.get()->context().commonGitDir, state.runner());
}

class AppStateOpening : public ::testing::Test {
protected:
    test::StateHarness harness;
    test::TestRepository app = test::TestRepository::init();
    test::TestRepository other = test::TestRepository::init();

    void SetUp() override
    {
        // The file lies in src so that tests have a subfolder to open. Both repositories get one
        // commit with the subject "first".
        app.commitFile(QStringLiteral("src/main.c"), "int main;\n", QStringLiteral("first"));
        other.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("first"));
    }
};

TEST_F(AppStateOpening, OpensTheRepositoryOfASubfolderAndResetsTheWindowForIt)
{
    const auto state = harness.make();
    // An error, a stash selection and a section left over from earlier use of the window. The open
    // must clear or reset each of them.
    state->lastError = QStringLiteral("old");
    state->stash().selectedStashOIDs = QSet<QString>{QStringLiteral("abc")};
    state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::stashes);
    // Noted before the open, as the test asks for growth and not for a certain number.
    const quint64 diffGeneration = state->workingCopy().diffLoadGeneration;
    int modeCalls = 0;
    test::countChanges(*state, StateKey::appMode, modeCalls);

    // The folder given is src, yet the service, the status text and the bookmark below must all
    // name the root, app.path().
    ASSERT_TRUE(opened(*state, app.filePath(QStringLiteral("src"))));

    ASSERT_TRUE(state->session().activeService.get());
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, app.path());
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    EXPECT_EQ(state->activeSection.get(), WorkspaceSection::history());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Opened ") + QFileInfo(app.path()).fileName());
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_TRUE(state->stash().selectedStashOIDs->isEmpty());
    EXPECT_GT(state->workingCopy().diffLoadGeneration.get(), diffGeneration);
    // The switch to the workspace is announced once, so listeners do not rebuild their view twice
    // for one open.
    EXPECT_EQ(modeCalls, 1);
    EXPECT_EQ(state->session().openGeneration.get(), 1U);
    ASSERT_EQ(state->home().bookmarks->size(), 1);
    EXPECT_EQ(state->home().bookmarks->first().path, app.path());
    EXPECT_TRUE(state->session().status->has_value());
    EXPECT_TRUE(state->history().historyPageContext->has_value());
    ASSERT_TRUE(state->session().watcher.get());
    EXPECT_TRUE(state->session().watcher.get()->isWatching());
    EXPECT_TRUE(state->activeActivities->isEmpty());
}

TEST_F(AppStateOpening, AFolderOutsideAnyRepositoryFailsAndKeepsThePreviousRepository)
{
    const auto state = harness.make();
    ASSERT_TRUE(opened(*state, app.path()));
    // The service is compared by identity below: the failed open must leave this very object in
    // place, not an equal one.
    const auto shown = state->session().activeService.get();
    test::TemporaryDirectory plain(QStringLiteral("plain"));
    int statusBarCalls = 0;
    test::countStatusBarChanges(*state, statusBarCalls);

    // The open ends normally for its caller. The failure shows in the status text and in
    // lastError.
    ASSERT_TRUE(opened(*state, plain.path()));

    EXPECT_EQ(state->session().activeService.get(), shown);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Failed to open repository"));
    ASSERT_TRUE(state->lastError->has_value());
    EXPECT_FALSE(state->lastError.get()->isEmpty());
    EXPECT_GE(statusBarCalls, 1);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    // The window never left the first repository, so there is nothing to go back to.
    EXPECT_TRUE(state->navBackStack->isEmpty());
}

TEST_F(AppStateOpening, ANewerOpenWinsOverASlowerOlderOneWhoseServiceIsClosed)
{
    // reachedFirst tells the test that the older open has come to the hook, and releaseFirst keeps
    // it there. Both are declared before the state, so they outlive it, and the hook may refer to
    // them.
    QSemaphore reachedFirst;
    QSemaphore releaseFirst;
    const QString slowFolder = other.path();
    AppStateSetup setup = harness.setup();
    // The hook runs for the newer open too, so it has to let other folders pass. It blocks the
    // thread it is called on, while the test's own thread goes on running the event loop.
    setup.beforeServiceOpen = [&](const QString &folder) {
        if (folder == slowFolder) {
            reachedFirst.release();
            releaseFirst.acquire();
        }
    };
    const auto state = harness.make(setup);
    // The reader of the slow repository runs, as another window had left it.
    const auto slowCoordinator = CommonDirRegistry::shared().coordinator(other.gitDir(), state->runner());
    // Reading an object starts the repository's cat-file process. Its id is the visible sign that
    // the reader lives, and the last check waits for it to be gone.
    ASSERT_TRUE(slowCoordinator->readObject(QStringLiteral("HEAD")));
    ASSERT_TRUE(slowCoordinator->catFileWorkerProcessIdentifier());

    bool firstDone = false;
    state->session().openRepository(slowFolder, true, [&] { firstDone = true; });
    // The older open is past its review and opening its service when the newer one starts.
    ASSERT_TRUE(eventually([&] { return reachedFirst.tryAcquire(); }));
    ASSERT_TRUE(opened(*state, app.path()));
    // Copies taken after the newer open has landed. Once the older one is let go it must change
    // neither the status text nor the bookmarks.
    const QString statusAfterSecond = state->statusMessage;
    const QList<RepoBookmark> bookmarksAfterSecond = state->home().bookmarks;
    releaseFirst.release();
    ASSERT_TRUE(eventually([&] { return firstDone; }));

    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, app.path());
    EXPECT_EQ(state->statusMessage.get(), statusAfterSecond);
    EXPECT_FALSE(state->lastError->has_value());
    EXPECT_EQ(state->home().bookmarks.get(), bookmarksAfterSecond);
    // The overtaken open had made a service by then. Closing that service is what ends the reader
    // here, as no window shows this repository.
    EXPECT_TRUE(eventually([&] { return !slowCoordinator->catFileWorkerProcessIdentifier(); }));
}

TEST_F(AppStateOpening, ARepositoryShownInTwoWindowsKeepsItsReaderUntilTheLastLetsGo)
{
    test::TestRepository linked = app.addWorktree(QStringLiteral("feature"));
    auto mainWindow = harness.make();
    auto linkedWindow = harness.make();
    ASSERT_TRUE(opened(*mainWindow, app.path()));
    ASSERT_TRUE(opened(*linkedWindow, linked.path()));
    // The linked worktree has its own root but shares the common git directory of app, so one
    // coordinator serves both windows.
    ASSERT_EQ(coordinatorOf(*mainWindow), coordinatorOf(*linkedWindow));
    const auto coordinator = coordinatorOf(*mainWindow);
    ASSERT_TRUE(coordinator->readObject(QStringLiteral("HEAD")));
    // The process id stands for this one reader. A reader that had been stopped and started again
    // would show another id.
    const auto reader = coordinator->catFileWorkerProcessIdentifier();
    // The count belongs to the repository, not to the worktree, so the services of both windows
    // add up to 2.
    EXPECT_EQ(RepositoryServiceUsers::userCount(*mainWindow->session().activeService.get()), 2);

    // The linked window moves on to another repository, then its state object goes.
    ASSERT_TRUE(opened(*linkedWindow, other.path()));
    linkedWindow.reset();
    // The expectation is turned round: it passes when the id stays the same for the whole wait of
    // 500.
    EXPECT_FALSE(eventually([&] { return coordinator->catFileWorkerProcessIdentifier() != reader; }, 500));

    // The linked worktree opened in the main window shares the reader as well.
    ASSERT_TRUE(opened(*mainWindow, linked.path()));
    // One worktree of the repository takes the place of another in the same window. If the old
    // service let go before the new one was counted, the count would touch zero and the reader
    // would end in between.
    EXPECT_FALSE(eventually([&] { return coordinator->catFileWorkerProcessIdentifier() != reader; }, 500));

    // The main window was the last user left, so now the reader must stop.
    mainWindow.reset();
    EXPECT_TRUE(eventually([&] { return !coordinator->catFileWorkerProcessIdentifier(); }));
}

// The state's git runs through a script that notes when each run starts (milliseconds since the
// epoch) and with which arguments, and keeps the history's log from starting for `seconds`.
QString writeGitWithASlowLog(const test::TemporaryDirectory &folder, const QByteArray &seconds = "3")
{
    // The time is written before the sleep, so it tells when the run was asked for and not when
    // git began. The spaces put round $* let " log " match a whole argument even at either end.
    // exec puts git in the shell's place, so its exit status reaches the caller unchanged.
    return test::writeGitScript(folder, "#!/bin/sh\necho \"$(date +%s%3N) $*\" >> \""
                                            + folder.filePath(QStringLiteral("runs")).toUtf8()
                                            + "\"\ncase \" $* \" in *\" log \"*) sleep " + seconds
                                            + " ;; esac\nexec \""
                                            + test::gitExecutablePath().toUtf8() + "\" \"$@\"\n");
}

// The state's git runs through a script that notes when each run starts and ends (milliseconds since
// the epoch), with which arguments and whether lazy fetches were off, and holds the review's own
// location and index listing back for a moment, so what runs beside them shows.
QString writeLoggingGit(const test::TemporaryDirectory &folder)
{
    // Newlines in arguments become spaces, as loggedRuns reads one run per line, and each argument
    // is followed by a space so that a pattern like " log " also finds the last one. git runs as a
    // child rather than by exec, because the script has to write the end line afterwards. $$ is
    // the script's own process id, which pairs the two lines, and git's exit status is passed on.
    QByteArray text = R"(#!/bin/sh
args=$(printf '%s ' "$@" | tr '\n' ' ')
echo "start $(date +%s%3N) $$ ${GIT_NO_LAZY_FETCH:-0} $args" >> "@LOG@"
case " $* " in *" ls-files "*|*" safe.bareRepository=explicit "*) sleep 0.3 ;; esac
"@GIT@" "$@"
status=$?
echo "end $(date +%s%3N) $$ 0 $args" >> "@LOG@"
exit $status
)";
    // QByteArray::replace changes each occurrence, which matters here since the script names the
    // log twice.
    text.replace("@LOG@", folder.filePath(QStringLiteral("runs")).toUtf8());
    text.replace("@GIT@", test::gitExecutablePath().toUtf8());
    return test::writeGitScript(folder, text);
}

// One run as the script noted it. A run that was killed never writes its end line, so an end of 0
// may also mean that it was cut off; tests that need to know ask whether pid is still alive.
struct LoggedRun {
    QString arguments; // each followed by a space
    qint64 start = 0;
    qint64 end = 0; // 0 while running
    bool lazyFetchOff = false;
    // The id of the script's shell, not of the git it starts.
    qint64 pid = 0;
};

QList<LoggedRun> loggedRuns(const test::TemporaryDirectory &folder)
{
    QFile file(folder.filePath(QStringLiteral("runs")));
    // Before the first run there is no file, which counts as no runs. That lets tests poll this
    // while git is still to start.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<LoggedRun> runs;
    // Maps a script's process id to the place of its latest run in the list, so that an end line
    // finds its start.
    QHash<QByteArray, qsizetype> running;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // A line has the kind, the time, the process id, the lazy-fetch flag and then the
        // arguments. Shorter pieces are passed over, such as the empty one after the last newline.
        if (words.size() < 5)
            continue;
        if (words[0] == "start") {
            // The size before the append is the index the new run will get. A process id used
            // again points to the newer run from here on.
            running[words[2]] = runs.size();
            // The arguments start behind four words and four spaces. In "start 1700 42 1 log "
            // that is 5 + 4 + 2 + 1 + 4 = 16, the place of the "l". Taking the rest of the line
            // whole keeps the space after the last argument.
            runs.append({QString::fromUtf8(line.mid(words[0].size() + words[1].size() + words[2].size()
                                                    + words[3].size() + 4)),
                         words[1].toLongLong(), 0, words[3] == "1", words[2].toLongLong()});
        } else if (const auto found = running.constFind(words[2]); found != running.cend()) {
            // The list stays in the order of the start lines. An end line just fills in the time
            // of the run it belongs to.
            runs[*found].end = words[1].toLongLong();
        }
    }
    return runs;
}

std::optional<LoggedRun> firstRun(const QList<LoggedRun> &runs, const QString &part)
{
    const auto found = std::find_if(runs.cbegin(), runs.cend(), [&](const LoggedRun &run) {
        // A space is put in front because the arguments have one after each but none before the
        // first. A pattern with spaces on both sides then matches a whole argument wherever it
        // stands.
        return (QLatin1Char(' ') + run.arguments).contains(part);
    });
    return found == runs.cend() ? std::nullopt : std::optional(*found);
}

// States whose git writes down each run it makes.
class AppStateOpeningLogged : public AppStateOpening {
protected:
    // Started, with git writing its runs in `folder`; null if it did not start.
    std::unique_ptr<AppState> loggedState(const test::TemporaryDirectory &folder)
    {
        std::unique_ptr<AppState> state = harness.make();
        // The startup's own git runs must be over before the script takes git's place, or they
        // would turn up among the runs of the open.
        if (!test::waitForStartup(*state))
            return nullptr;
        state->runner()->updateRuntimeConfiguration(writeLoggingGit(folder), std::nullopt, {});
        return state;
    }
    // As the window manager opens: git places a subfolder first, and the open is told where.
    bool openedFromSubfolder(AppState &state)
    {
        // Asked through the state's own runner, so this run is in the log as well. Handing the
        // result to the open lets it skip the question, and the tests that forbid repeated
        // arguments would show it if it asked again.
        const RepositoryContext located =
            RepositoryContext::resolve(app.filePath(QStringLiteral("src")), *state.runner());
        return test::finishes([&](std::function<void()> done) {
            state.session().openRepository(located.worktreeRoot, true, std::move(done), located);
        });
    }
};

TEST_F(AppStateOpeningLogged, TheFirstPageRunsBesideTheReviewWhichAsksNothingTwice)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = loggedState(folder);
    ASSERT_TRUE(state);
    ASSERT_TRUE(openedFromSubfolder(*state));
    // The callback may come before the rows have arrived, so they are waited for separately.
    ASSERT_TRUE(eventually([&] { return !state->history().historyRows->isEmpty(); }));

    const QList<LoggedRun> runs = loggedRuns(folder);
    const std::optional<LoggedRun> log = firstRun(runs, QStringLiteral(" log "));
    const std::optional<LoggedRun> index = firstRun(runs, QStringLiteral(" ls-files --stage "));
    const std::optional<LoggedRun> placed = firstRun(runs, QStringLiteral(" safe.bareRepository=explicit rev-parse "));
    const std::optional<LoggedRun> status = firstRun(runs, QStringLiteral(" status "));
    ASSERT_TRUE(log && index && placed && status);
    // The script holds the index listing back for 0.3 seconds. A page that ran beside the review
    // has started by then, while one that waited for it would start after the listing's end.
    EXPECT_LT(log->start, index->end) << "the page waited for the review";
    EXPECT_TRUE(placed->arguments.contains(QStringLiteral("--show-toplevel --git-dir --git-common-dir ")))
        << "the worktree and the git directories were asked apart";
    // Before the answer the page runs with nothing the repository configures, nor a lazy fetch.
    EXPECT_TRUE(log->lazyFetchOff);
    EXPECT_TRUE(log->arguments.contains(QStringLiteral("-c core.fsmonitor=false -c core.hooksPath=/dev/null ")));

    // Looks at runs begun before the first status, which is the part of the log that belongs to
    // the opening rather than to the refresh after it.
    QStringList revParses;
    for (const LoggedRun &run : runs)
        if (run.start < status->start && (QLatin1Char(' ') + run.arguments).contains(QStringLiteral(" rev-parse ")))
            revParses.append(run.arguments);
    for (const QString &arguments : std::as_const(revParses))
        EXPECT_EQ(revParses.count(arguments), 1) << arguments.toStdString();
}

// Opened from a subfolder git has not placed yet: the page moves to the root git names as soon as it
// names it, while the scan goes on.
TEST_F(AppStateOpeningLogged, APageOpenedFromASubfolderMovesToItsRootBeforeTheScanEnds)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = loggedState(folder);
    ASSERT_TRUE(state);
    // Unlike openedFromSubfolder, this gives the open no located context, so the root is not known
    // when the page is first wanted.
    ASSERT_TRUE(test::finishes([&](std::function<void()> done) {
        state->session().openRepository(app.filePath(QStringLiteral("src")), true, std::move(done));
    }));
    ASSERT_TRUE(eventually([&] { return !state->history().historyRows->isEmpty(); }));

    const QList<LoggedRun> runs = loggedRuns(folder);
    const std::optional<LoggedRun> index = firstRun(runs, QStringLiteral(" ls-files --stage "));
    ASSERT_TRUE(index);
    // All log runs are gathered, not the first alone: the page may be started for the subfolder
    // and again for the root, and each of them has to begin before the index listing ends.
    QList<LoggedRun> logs;
    for (const LoggedRun &run : runs)
        if ((QLatin1Char(' ') + run.arguments).contains(QStringLiteral(" log ")))
            logs.append(run);
    ASSERT_FALSE(logs.isEmpty());
    for (const LoggedRun &log : std::as_const(logs))
        EXPECT_LT(log.start, index->end) << "a page waited for the scan: " << log.arguments.toStdString();
}

TEST_F(AppStateOpeningLogged, AFolderTheReviewPlacesItselfIsAskedForOnceAndScannedAtItsRoot)
{
    // The root and a subfolder must cost the same: one run that places the folder and one index
    // listing.
    for (const QString &opened : {app.path(), app.filePath(QStringLiteral("src"))}) {
        SCOPED_TRACE(opened.toStdString());
        // A new folder for each pass means a new log, so the second pass does not count the runs
        // of the first.
        test::TemporaryDirectory folder(QStringLiteral("git"));
        const auto state = loggedState(folder);
        ASSERT_TRUE(state);
        ASSERT_TRUE(test::finishes(
            [&](std::function<void()> done) { state->session().openRepository(opened, true, std::move(done)); }));
        ASSERT_TRUE(state->session().activeService.get());
        EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, app.path());

        QStringList places, indexes;
        // A rev-parse that asks for --git-dir is one that places the folder. Other rev-parse runs
        // are left out of the count.
        for (const LoggedRun &run : loggedRuns(folder)) {
            const QString arguments = QLatin1Char(' ') + run.arguments;
            if (arguments.contains(QStringLiteral(" rev-parse ")) && arguments.contains(QStringLiteral(" --git-dir ")))
                places.append(run.arguments);
            if (arguments.contains(QStringLiteral(" ls-files --stage ")))
                indexes.append(run.arguments);
        }
        EXPECT_EQ(places.size(), 1) << places.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(indexes.size(), 1) << "the review scanned the subfolder as well as the root";
    }
}

TEST_F(AppStateOpeningLogged, TheOpeningAndItsFirstRefreshAskNothingTwice)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = loggedState(folder);
    ASSERT_TRUE(state);
    ASSERT_TRUE(openedFromSubfolder(*state));
    // The count is the refresh's last read. The object reader's batch process stays for the window's
    // life; a run cancelled (the upstream asked beside the status) ends without its line.
    const auto stillRunning = [&] {
        // A run counts as going on if it has no end line and its script still lives. Without the
        // second test a cancelled run would keep the wait from ever ending.
        QStringList running;
        for (const LoggedRun &run : loggedRuns(folder))
            if (run.end == 0 && !run.arguments.contains(QStringLiteral("cat-file --batch")) &&
                !test::processIsGone(run.pid))
                running.append(run.arguments);
        return running;
    };
    // Each condition covers another part: the rows come from the page, the known count from the
    // refresh's last read, and the empty list says that no git run is still writing.
    ASSERT_TRUE(eventually([&] {
        return !state->history().historyRows->isEmpty() && state->session().isTotalCommitCountKnown.get() &&
               stillRunning().isEmpty();
    })) << stillRunning().join(QLatin1Char('\n')).toStdString();
    // The open ends once the commit-graph upkeep after the refresh is queued; it asks for nothing the
    // refresh had asked already.
    ASSERT_TRUE(ThreadPool::background().waitUntilIdle(std::chrono::seconds(20)));
    // The background work waited for above may have started git runs of its own, so the check is
    // repeated before the log is read.
    ASSERT_TRUE(eventually([&] { return stillRunning().isEmpty(); }));

    QStringList asked;
    for (const LoggedRun &run : loggedRuns(folder))
        asked.append(run.arguments);
    ASSERT_FALSE(asked.isEmpty());
    // Whole argument lists are compared, so the same command with other options is a different
    // question and may appear beside it.
    for (const QString &arguments : std::as_const(asked))
        EXPECT_EQ(asked.count(arguments), 1) << arguments.toStdString();
}

// The launch's page as main starts it, for the harness's defaults with git writing its runs in
// `folder`; the runner it ran on, for the state, is set in `setup`.
void startLaunchPage(test::StateHarness &harness, const test::TemporaryDirectory &folder, const QString &repository,
                     AppStateSetup &setup)
{
    // The preferences have to be stored before the launch starts, since it is given nothing but
    // the defaults to find git by.
    harness.storePreferences([&](AppPreferences &preferences) { preferences.gitBinaryPath = writeLoggingGit(folder); });
    LaunchHistoryPage::start({repository}, QDir::currentPath(), harness.defaults());
    // Null when the launch started nothing, so callers check it. Giving the state this same runner
    // ties it to the launch: the page and the review are to be taken up by a state that runs git
    // the same way.
    setup.runner = LaunchHistoryPage::takeRunner();
}

QList<LoggedRun> logRuns(const test::TemporaryDirectory &folder)
{
    QList<LoggedRun> logs;
    for (const LoggedRun &run : loggedRuns(folder))
        if ((QLatin1Char(' ') + run.arguments).contains(QStringLiteral(" log ")))
            logs.append(run);
    return logs;
}

TEST_F(AppStateOpening, TheLaunchsPageIsTheFirstPageOfItsFolderAndItsRowsAreShownWithTheWorkspace)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    AppStateSetup setup = harness.setup();
    startLaunchPage(harness, folder, app.path(), setup);
    ASSERT_TRUE(setup.runner);
    // Kept apart because the setup is passed on. The state must use this very runner and not one
    // made like it.
    const std::shared_ptr<GitRunner> runner = setup.runner;
    // git's page is over before the state exists.
    ASSERT_TRUE(eventually([&] { return logRuns(folder).size() == 1 && logRuns(folder).first().end != 0; }));
    const auto state = harness.make(setup);
    EXPECT_EQ(state->runner(), runner);
    std::optional<bool> rowsWhenShown;
    // Notes, at the moment the mode changes to the workspace, whether rows are there already.
    // Looking after the open would not do, as rows that came a little later would then pass as
    // well.
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::appMode) && state->appMode.get() == AppViewMode::repositoryWorkspace)
            rowsWhenShown = !state->history().historyRows->isEmpty();
    });

    ASSERT_TRUE(opened(*state, app.path()));
    ASSERT_TRUE(eventually([&] { return !state->history().historyRows->isEmpty(); }));

    EXPECT_EQ(rowsWhenShown, std::optional(true)) << "the workspace was shown before the rows git had printed";
    const QList<LoggedRun> logs = logRuns(folder);
    // The one run is the launch's own. A second would mean that the open did not take the page
    // which was lying ready.
    ASSERT_EQ(logs.size(), 1) << "the open ran a page of its own";
    EXPECT_TRUE(logs.first().lazyFetchOff);
    EXPECT_TRUE(logs.first().arguments.contains(QStringLiteral("-c core.fsmonitor=false -c core.hooksPath=/dev/null ")));
    EXPECT_EQ(state->history().historyRows->first().commit.subject(), QStringLiteral("first"));
}

// The runs of the review's own scan: where git places the folder, and its index.
struct ReviewRuns {
    qsizetype places = 0;
    qsizetype indexes = 0;
};

ReviewRuns reviewRuns(const test::TemporaryDirectory &folder)
{
    ReviewRuns runs;
    for (const LoggedRun &run : loggedRuns(folder)) {
        const QString arguments = QLatin1Char(' ') + run.arguments;
        // The option has to stand right before rev-parse, which tells the review's way of placing
        // a folder from other rev-parse runs. The index listing is told by the option before it in
        // the same way.
        runs.places += arguments.contains(QStringLiteral(" safe.bareRepository=explicit rev-parse ")) ? 1 : 0;
        runs.indexes += arguments.contains(QStringLiteral(" core.hooksPath=/dev/null ls-files --stage ")) ? 1 : 0;
    }
    return runs;
}

// The review the launch started beside its page has listed the index, its last git run.
bool launchReviewEnded(const test::TemporaryDirectory &folder)
{
    const std::optional<LoggedRun> index = firstRun(loggedRuns(folder), QStringLiteral(" ls-files --stage "));
    return index && index->end != 0;
}

// The state made once the review the launch started for `repository` is over; null if it never ended.
std::unique_ptr<AppState> stateAfterTheLaunchsReview(test::StateHarness &harness, const test::TemporaryDirectory &folder,
                                                     const QString &repository, AppStateSetup &setup)
{
    startLaunchPage(harness, folder, repository, setup);
    // Waiting here, before the state exists, makes sure that an open finds a finished review. The
    // check for the runner comes first, as without one no review would ever end.
    if (!setup.runner || !eventually([&] { return launchReviewEnded(folder); }))
        return nullptr;
    return harness.make(setup);
}

TEST_F(AppStateOpening, TheLaunchsReviewIsTheReviewOfTheOpenOfItsFolder)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    AppStateSetup setup = harness.setup();
    // The launch's review is over before the state exists.
    const auto state = stateAfterTheLaunchsReview(harness, folder, app.path(), setup);
    ASSERT_TRUE(state);

    ASSERT_TRUE(opened(*state, app.path()));
    ASSERT_TRUE(state->session().activeService.get());
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, app.path());
    // Both counts include the launch's own run, so 1 means that the open added none.
    const ReviewRuns runs = reviewRuns(folder);
    EXPECT_EQ(runs.places, 1) << "the open placed the folder again";
    EXPECT_EQ(runs.indexes, 1) << "the open scanned the folder again";
}

// An environment that changed since the launch may name other configuration files: the open asks again.
TEST_F(AppStateOpening, TheLaunchsReviewIsNotTakenOnceTheRunnersEnvironmentChanged)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    AppStateSetup setup = harness.setup();
    const auto state = stateAfterTheLaunchsReview(harness, folder, app.path(), setup);
    ASSERT_TRUE(state);
    // The file named here is never created. A different environment is enough to make the earlier
    // review unfit, whatever the file would hold.
    GitEnvironment changed;
    changed[QStringLiteral("GIT_CONFIG_GLOBAL")] = folder.filePath(QStringLiteral("other-config"));
    // The script is written again with the same content in the same folder, so the runs of launch
    // and open stay in one log and can be counted together.
    setup.runner->updateRuntimeConfiguration(writeLoggingGit(folder), std::nullopt, changed);

    ASSERT_TRUE(opened(*state, app.path()));
    // One run is the launch's and the second is the open's own, made under the changed
    // environment.
    EXPECT_EQ(reviewRuns(folder).places, 2) << "the open took a review made under another environment";
}

TEST_F(AppStateOpening, ALaunchPageTheOpenDoesNotAskForIsStoppedAndTheOpenListsItsOwn)
{
    struct Case {
        const char *name;
        bool otherFolder; // the launch's page is of another folder than the one opened
        bool graphOrder; // the state lists in graph order, the launch's page in date order
    };
    // The two ways in which a page can fail to fit are tried one at a time, so each must be enough
    // by itself to refuse it.
    for (const Case &c : {Case{"another folder", true, false}, Case{"another order", false, true}}) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory folder(QStringLiteral("git"));
        AppStateSetup setup = harness.setup();
        // Stored before the launch starts, so its page is in date order. The graph-order case
        // turns it off afterwards and before the state is made, so the two disagree.
        harness.defaults().setValue(StoredViewSettings::sortByDateKey, true);
        startLaunchPage(harness, folder, c.otherFolder ? other.path() : app.path(), setup);
        ASSERT_TRUE(setup.runner);
        if (c.graphOrder)
            harness.defaults().setValue(StoredViewSettings::sortByDateKey, false);
        const auto state = harness.make(setup);

        ASSERT_TRUE(opened(*state, app.path()));
        ASSERT_TRUE(eventually([&] { return !state->history().historyRows->isEmpty(); }));

        // In the first case the launch's page lists the commits of other, so the head of app shows
        // that those rows were not used.
        EXPECT_EQ(state->history().historyRows->first().commit.oid(), app.headOid());
        // The launch's git may have been stopped before it began.
        const QList<LoggedRun> logs = logRuns(folder);
        // The open's own page is there for certain, and the launch's makes a second if it got as
        // far as starting. Runs are listed by their start, so the last is the open's and must
        // follow the state's order: --date-order for the other folder, none in graph order.
        ASSERT_FALSE(logs.isEmpty());
        EXPECT_LE(logs.size(), 2);
        EXPECT_EQ(logs.last().arguments.contains(QStringLiteral("--date-order")), !c.graphOrder);
        // Nothing is left for a later open.
        EXPECT_FALSE(LaunchHistoryPage::take(
            RepositoryContext(app.path(), app.gitDir(), app.gitDir()),
            LaunchHistoryPage::openingRequest(state->history().openingPageContext(), 500), *state->runner()));
    }
}

TEST_F(AppStateOpening, TheLaunchStartsAPageOnlyForOneExistingPathAndNoOption)
{
    const QString file = app.filePath(QStringLiteral("src/main.c"));
    // An option, two paths or a path that does not exist starts nothing, as does an empty command
    // line. A single existing path does, be it a folder or a file.
    const struct {
        QStringList arguments;
        bool starts;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("--new-window")}, false},
        {{QStringLiteral("-platform")}, false},
        {{app.path(), other.path()}, false},
        {{app.filePath(QStringLiteral("missing"))}, false},
        {{app.path()}, true},
        {{file}, true}, // its folder, as the launch opens it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        LaunchHistoryPage::start(c.arguments, QDir::currentPath(), harness.defaults());
        // A runner to take is the sign that a page was started. No state is needed for the check.
        EXPECT_EQ(LaunchHistoryPage::takeRunner() != nullptr, c.starts);
        // What the launch started is kept outside the fixture, so it has to be dropped here or the
        // next case would meet it.
        LaunchHistoryPage::discard();
    }
}

TEST_F(AppStateOpening, TheLaunchListsWhatAStateMadeWithTheSameDefaultsWouldList)
{
    using namespace StoredViewSettings;
    // The launch reads the stored settings without a state, and the state reads them for itself.
    // If the two ever differed, the open would refuse the launch's page and run git a second time.
    EXPECT_EQ(HistoryState::openingPageContext(harness.defaults()), harness.make()->history().openingPageContext());
    harness.defaults().setValue(allBranchesKey, true);
    harness.defaults().setValue(firstParentOnlyKey, true);
    harness.defaults().setValue(sortByDateKey, false);
    const HistoryPageContext stored = HistoryState::openingPageContext(harness.defaults());
    EXPECT_EQ(stored, harness.make()->history().openingPageContext());
    // Two contexts that both ignored the settings would be equal as well, so this makes sure that
    // the stored values were really read.
    EXPECT_TRUE(stored.allRefs && stored.firstParentOnly && !stored.sortByDate);
}

// The state's history screen, shown, noting when its table first paints rows; given `holdMs`, it
// holds that first paint so long before it ends, as a slow frame would.
class RowsPaintProbe final : public QObject {
public:
    explicit RowsPaintProbe(AppState &state, unsigned long holdMs = 0)
        : m_screen(state, std::make_shared<HeldConfirmer>()), m_holdMs(holdMs)
    {
        m_screen.resize(900, 500);
        m_screen.show();
        // Null if the screen holds no table. Tests check table() before they go on, as no paint
        // would ever be noted then.
        m_table = m_screen.findChild<HistoryTable *>();
        if (m_table)
            m_table->viewport()->installEventFilter(this);
    }
    [[nodiscard]] HistoryTable *table() const { return m_table; }
    std::optional<qint64> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Paints of the still empty table are passed over, and painted is set once, by the first
        // paint with rows.
        if (event->type() == QEvent::Paint && !painted && m_table->historyModel()->renderedCommitCount() > 0) {
            if (m_holdMs > 0)
                QThread::msleep(m_holdMs);
            // Taken after the hold, so a read that started during the held frame has an earlier
            // time and is caught by the tests.
            painted = QDateTime::currentMSecsSinceEpoch();
        }
        // The event goes on to the viewport, which does the real painting after this filter.
        return QObject::eventFilter(watched, event);
    }

private:
    HistoryScreen m_screen;
    HistoryTable *m_table = nullptr;
    unsigned long m_holdMs;
};

TEST_F(AppStateOpeningLogged, TheFirstRefreshReadsStartOnceTheWindowHasPaintedTheFirstHistoryRows)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = loggedState(folder);
    ASSERT_TRUE(state);
    // Made and shown before the open, so it sees the first rows arrive.
    RowsPaintProbe probe(*state);
    ASSERT_NE(probe.table(), nullptr);
    // As a window building its workspace holds the GUI thread between the rows' read and their paint.
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::appMode) && state->appMode.get() == AppViewMode::repositoryWorkspace)
            QThread::msleep(150);
    });
    ASSERT_TRUE(opened(*state, app.path()));
    ASSERT_TRUE(eventually([&] { return probe.painted.has_value(); }));

    const std::optional<LoggedRun> status = firstRun(loggedRuns(folder), QStringLiteral(" status "));
    ASSERT_TRUE(status);
    // The script's times and the probe's are both milliseconds since the epoch on the same
    // machine, so they can be compared directly.
    EXPECT_GE(status->start, *probe.painted) << "the refresh's reads ran beside the first rows' delivery";
}

TEST_F(AppStateOpeningLogged, TheFirstCommitsReadsStartOnceTheFirstHistoryRowsArePainted)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = loggedState(folder);
    ASSERT_TRUE(state);
    // Holding the paint for 40 ms widens the gap: a read started beside it gets a time clearly
    // before painted, where a quick frame might hide the overlap.
    RowsPaintProbe probe(*state, 40);
    ASSERT_NE(probe.table(), nullptr);
    ASSERT_TRUE(opened(*state, app.path()));
    // The detail is waited for as well, because the reads looked up below are those that fill it
    // and must be in the log by then.
    ASSERT_TRUE(eventually([&] { return probe.painted.has_value() && state->history().selectedCommitDetail->has_value(); }));

    const QList<LoggedRun> runs = loggedRuns(folder);
    // Two reads made for the selected commit: the changed lines and the tree. Each has to start
    // after the paint on its own account.
    for (const QString &read : {QStringLiteral(" --numstat "), QStringLiteral(" ls-tree ")}) {
        SCOPED_TRACE(read.toStdString());
        const std::optional<LoggedRun> run = firstRun(runs, read);
        ASSERT_TRUE(run);
        EXPECT_GE(run->start, *probe.painted) << "the newest commit's reads ran beside the first rows' paint";
    }
}

// Notes, in the window's frame that first paints history rows, whether what waits for those rows was
// let go before that frame had ended, and whether it was let go when the screen's inspector arrived.
class RowsFrameProbe final : public QObject {
public:
    // The screen must already contain its table, as the pointer found is used unchecked.
    RowsFrameProbe(HistoryState &history, HistoryScreen &screen, QWidget &window)
        : m_history(history), m_table(*screen.findChild<HistoryTable *>()), m_window(window)
    {
        // Two objects are watched: the window for the frame, and the splitter for the inspector
        // being added to it.
        window.installEventFilter(this);
        screen.split()->installEventFilter(this);
    }
    std::optional<bool> releasedBeforeFrame;
    std::optional<bool> releasedInsideFrame;
    std::optional<bool> releasedBeforeInspector;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Fetched anew for each event, since there may be none until a listing begins. Without one
        // nothing can be said about a release, so such events are not judged.
        const std::shared_ptr<OneShotEvent> firstRows = m_history.firstRowsOfListing();
        if (event->type() == QEvent::ChildAdded && firstRows && !releasedBeforeInspector
            && qobject_cast<CommitInspectorView *>(static_cast<QChildEvent *>(event)->child()))
            releasedBeforeInspector = firstRows->isSet();
        // Once a frame with rows has been judged, later ones take the normal way, as do events
        // other than the window's own update.
        if (event->type() != QEvent::UpdateRequest || watched != &m_window || releasedInsideFrame || !firstRows)
            return QObject::eventFilter(watched, event);
        const bool before = firstRows->isSet();
        // The event is delivered by hand so that the state can be read right before and right
        // after the window paints. The cast is needed because event is protected in QWidget and
        // public in QObject.
        static_cast<QObject &>(m_window).event(event);
        // A frame without rows leaves both values unset, so the next frame is looked at instead.
        if (m_table.historyModel()->renderedCommitCount() > 0) {
            releasedBeforeFrame = before;
            releasedInsideFrame = firstRows->isSet();
        }
        // The window has handled the event already. Passing it on would paint the frame a second
        // time.
        return true;
    }

private:
    HistoryState &m_history;
    HistoryTable &m_table;
    QWidget &m_window;
};

TEST_F(AppStateOpening, TheFirstRefreshStartsAfterTheFrameThatPaintedTheFirstRowsAndBeforeTheInspectorIsMade)
{
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    // The screen shows in a window already on the screen once the workspace does, as in the window.
    QWidget window;
    window.resize(900, 500);
    // The window owns the screen and is destroyed before the state, which was declared first, so
    // the screen never outlives the state it shows.
    auto *screen = new HistoryScreen(*state, std::make_shared<HeldConfirmer>(), &window);
    screen->resize(window.size());
    // Hidden until the mode changes, so the first frame with rows is painted in a window that is
    // already exposed.
    screen->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QObject::connect(state.get(), &TrackedObject::changed, screen, [&](int key) {
        if (key == int(StateKey::appMode) && state->appMode.get() == AppViewMode::repositoryWorkspace)
            screen->show();
    });
    // Installed before the open, so neither the first frame nor the inspector's arrival can be
    // missed.
    RowsFrameProbe probe(state->history(), *screen, window);
    ASSERT_TRUE(opened(*state, app.path()));
    ASSERT_TRUE(eventually([&] { return probe.releasedInsideFrame && probe.releasedBeforeInspector; }));

    // Looked at first, because the wait for the first rows has a limit. If that had run out before
    // the frame, the two checks below would say nothing about the order.
    ASSERT_FALSE(*probe.releasedBeforeFrame) << "the rows were painted only after the wait's limit";
    // Its git runs would take the processors the rest of the window's paint and its flush need, and
    // they can run while the inspector is made.
    EXPECT_FALSE(*probe.releasedInsideFrame) << "the refresh went while the frame was still being painted";
    EXPECT_TRUE(*probe.releasedBeforeInspector) << "the refresh waited for the inspector to be made";
}

TEST_F(AppStateOpening, TheFirstRefreshWaitsAMomentForTheFirstHistoryRowsButNotForASlowLog)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    // The log sleeps for the default three seconds, longer than the refresh is willing to wait for
    // rows.
    state->runner()->updateRuntimeConfiguration(writeGitWithASlowLog(folder), std::nullopt, {});
    std::optional<qint64> listingStarted;
    // The page's context is set when the listing begins. The first such change gives the time from
    // which the refresh's wait is measured.
    QObject::connect(&state->history(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(HistoryKey::historyPageContext) && !listingStarted)
            listingStarted = QDateTime::currentMSecsSinceEpoch();
    });
    bool done = false;
    state->session().openRepository(app.path(), true, [&] { done = true; });
    // The status arriving while the list is still empty shows that the wait ended by its limit and
    // not by the rows.
    ASSERT_TRUE(eventually([&] { return state->session().status->has_value(); }));
    EXPECT_TRUE(state->history().historyRows->isEmpty()) << "the status waited for the slow log";
    ASSERT_TRUE(eventually([&] { return done && !state->history().historyRows->isEmpty(); }));

    QFile file(folder.filePath(QStringLiteral("runs")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> runs = file.readAll().split('\n');
    // Each line starts with the time of its run, so the text before the first space is when the
    // status was asked for. Less the start of the listing, that must be at least 240 ms.
    const auto status = std::find_if(runs.cbegin(), runs.cend(), [](const QByteArray &run) {
        return run.contains(" status ");
    });
    ASSERT_TRUE(listingStarted && status != runs.cend());
    // Without the wait the refresh's runs start beside the log and take the processors it needs.
    EXPECT_GE(status->left(status->indexOf(' ')).toLongLong() - *listingStarted, 240);
}

TEST_F(AppStateOpening, TheFirstRefreshWaitsForALogWhoseFirstRowsTakeAFewHundredMilliseconds)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    // As git's first page of thousands of refs takes.
    state->runner()->updateRuntimeConfiguration(writeGitWithASlowLog(folder, "0.3"), std::nullopt, {});
    std::optional<bool> rowsBeforeStatus;
    // Noted when the status gets its first value. A later look would find rows in either case and
    // could not tell which came first.
    QObject::connect(&state->session(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(SessionKey::status) && state->session().status->has_value() && !rowsBeforeStatus)
            rowsBeforeStatus = !state->history().historyRows->isEmpty();
    });
    bool done = false;
    state->session().openRepository(app.path(), true, [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return done && rowsBeforeStatus.has_value(); }));

    EXPECT_TRUE(*rowsBeforeStatus) << "the refresh's reads ran beside the log's first page";
}

TEST_F(AppStateOpening, TheStartupsSummariesWaitForTheFirstRowsOfTheRepositoryOpenedMeanwhile)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // Atomic because the hook may run on another thread than the test. 0 means that no summary has
    // started.
    std::atomic<qint64> summaryStarted{0};
    AppStateSetup setup = harness.setup();
    setup.beforeQuickSummary = [&](const QString &) {
        qint64 unset = 0;
        (void)summaryStarted.compare_exchange_strong(unset, QDateTime::currentMSecsSinceEpoch());
    };
    // The startup is not waited for here, unlike in the tests above: its summaries have to be
    // still ahead when the open begins.
    const auto state = harness.make(setup);
    // The log takes a moment before its first record, as a page of many refs does.
    state->runner()->updateRuntimeConfiguration(
        test::writeGitScript(folder, "#!/bin/sh\ncase \" $* \" in *\" log \"*) sleep 0.4 ;; esac\nexec \""
                                         + test::gitExecutablePath().toUtf8() + "\" \"$@\"\n"),
        std::nullopt, {});
    (void)state->store()->upsertBookmark(QStringLiteral("app"), app.path(), std::nullopt);
    // The bookmark gives the startup a repository to summarize, and the reload makes the home
    // aware of it.
    state->home().reloadFoldersAndBookmarks();
    std::optional<qint64> rowsListed;
    QObject::connect(&state->history(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(HistoryKey::historyRows) && !rowsListed && !state->history().historyRows->isEmpty())
            rowsListed = QDateTime::currentMSecsSinceEpoch();
    });
    bool opened = false;
    state->session().openRepository(app.path(), true, [&] { opened = true; });
    // All four are needed: the comparison below uses both times, and the open and the startup
    // should be over before the state goes.
    ASSERT_TRUE(eventually([&] { return opened && rowsListed && summaryStarted != 0 && state->isStartupComplete(); }));

    // Beside the log, the summary's count of every commit takes the processors git's first page needs.
    EXPECT_GE(summaryStarted.load(), *rowsListed) << "the startup's summaries ran beside the first page";
}

TEST_F(AppStateOpening, BackStackTakesOnlyAnotherRepositoryLeftFromTheWorkspace)
{
    const auto state = harness.make();
    ASSERT_TRUE(opened(*state, app.path()));
    // src belongs to the same root, so the open leads to the repository already shown and nothing
    // was left behind.
    ASSERT_TRUE(opened(*state, app.filePath(QStringLiteral("src"))));
    EXPECT_TRUE(state->navBackStack->isEmpty()) << "the same repository again";

    // An entry put there by hand. Going to another repository starts a new path, so what lay ahead
    // must be dropped.
    state->navForwardStack = QStringList{QStringLiteral("/somewhere")};
    ASSERT_TRUE(opened(*state, other.path()));
    EXPECT_EQ(state->navBackStack.get(), QStringList{app.path()});
    EXPECT_TRUE(state->navForwardStack->isEmpty());

    // other is still loaded, but the user leaves from the home and not from the workspace, so it
    // is not recorded.
    state->appMode = AppViewMode::repositoriesHome;
    ASSERT_TRUE(opened(*state, app.path()));
    EXPECT_EQ(state->navBackStack.get(), QStringList{app.path()}) << "opened from the home";

    // recordHistory is false here. app is left from the workspace and would be recorded otherwise,
    // and the stack keeps the single entry it had.
    ASSERT_TRUE(opened(*state, other.path(), false));
    EXPECT_EQ(state->navBackStack.get(), QStringList{app.path()}) << "navigation records nothing";
}

class TrustReview : public AppStateOpening {
protected:
    void SetUp() override
    {
        // The commits have to be made first: with the monitor already configured, git could run it
        // while committing and leave the mark before the test begins.
        AppStateOpening::SetUp();
        // Both would leave a mark the moment git ran them.
        mark = app.filePath(QStringLiteral("ran"));
        const QByteArray touch = "touch \"" + mark.toUtf8() + "\"";
        test::writeFakeExecutable(app.filePath(QStringLiteral(".git/hooks")), QStringLiteral("post-checkout"), touch);
        monitor = test::writeFakeExecutable(app.path(), QStringLiteral("monitor.sh"), touch + "\nexit 1");
        app.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), monitor});
        setup = harness.setup();
        // Takes the place of the harness's own confirmer, so that questions stay open until a test
        // answers them.
        setup.confirmer = confirmer;
    }

    // Opens `path` on the state and waits for the trust question; `done` is set once the open ends.
    void openUntilAsked(AppState &state, const QString &path, bool &done) const
    {
        // The flag is held by reference and set later, so the caller's variable must live until
        // the open has ended.
        state.session().openRepository(path, true, [&done] { done = true; });
        // A failed assertion leaves just this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop too.
        ASSERT_TRUE(eventually([&] { return bool(confirmer->pending); }));
    }

    QString mark;
    QString monitor;
    std::shared_ptr<HeldConfirmer> confirmer = std::make_shared<HeldConfirmer>();
    AppStateSetup setup;
};

TEST_F(TrustReview, AReviewTheLaunchStartedStillAsksBeforeAnythingRuns)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    startLaunchPage(harness, folder, app.path(), setup);
    ASSERT_TRUE(setup.runner);
    // The review is finished before the state exists, so its findings have to be kept until the
    // open can ask about them.
    ASSERT_TRUE(eventually([&] { return launchReviewEnded(folder); }));
    const auto state = harness.make(setup);
    bool done = false;
    ASSERT_NO_FATAL_FAILURE(openUntilAsked(*state, app.path(), done));

    ASSERT_EQ(confirmer->alerts.size(), 1);
    EXPECT_TRUE(confirmer->alerts.first().informativeText.contains(QStringLiteral("core.fsmonitor")));
    // The question came from the launch's review: a count of 2 would mean that the open had placed
    // the folder again for itself.
    EXPECT_EQ(reviewRuns(folder).places, 1) << "the open did not take the launch's review";
    confirmer->answer(1);
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_FALSE(state->session().activeService.get());
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST_F(TrustReview, CancelOpensNothingAndRunsNothing)
{
    const auto state = harness.make(setup);
    bool done = false;
    // The open is given src, while the alert below must name the root and its path, since that is
    // where the configuration and the hooks lie.
    ASSERT_NO_FATAL_FAILURE(openUntilAsked(*state, app.filePath(QStringLiteral("src")), done));

    const Alert &alert = confirmer->alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("Review repository configuration before opening \u201C")
                                 + QFileInfo(app.path()).fileName() + QStringLiteral("\u201D"));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("core.fsmonitor")));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("post-checkout")));
    EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("Path: ") + app.path()));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Trust & Open"), QStringLiteral("Cancel")}));
    // Both Return and Escape lead to Cancel, so trusting takes a deliberate click on the other
    // button.
    EXPECT_EQ(alert.defaultButton, 1);
    EXPECT_EQ(alert.cancelButton, 1);
    EXPECT_FALSE(QFileInfo::exists(mark));

    confirmer->answer(1);
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_FALSE(state->session().activeService.get());
    // Still 0, as if nothing had been tried: a cancelled open neither counts as one nor touches
    // the status text or leaves an activity running.
    EXPECT_EQ(state->session().openGeneration.get(), 0U);
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Ready"));
    EXPECT_TRUE(state->activeActivities->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST_F(TrustReview, ARefusedOpenLeavesNothingWaitingForTheFirstRowsOfAListingItNeverStarts)
{
    const auto state = harness.make(setup);
    bool done = false;
    ASSERT_NO_FATAL_FAILURE(openUntilAsked(*state, app.path(), done));
    confirmer->answer(1);
    ASSERT_TRUE(eventually([&] { return done; }));

    // The startup's summaries and the next open's refresh wait on it, each up to its limit.
    const std::shared_ptr<OneShotEvent> firstRows = state->history().firstRowsOfListing();
    EXPECT_TRUE(!firstRows || firstRows->isSet()) << "what waits for the first rows waits for a listing that never runs";
}

TEST_F(TrustReview, TheFirstPageRunsWhileTheQuestionIsOpenButItsRowsWaitForTheAnswer)
{
    test::TemporaryDirectory folder(QStringLiteral("git"));
    // Shared and atomic: the setup keeps copies of the hook, which all have to add to one number,
    // and the hook may run on another thread.
    auto serviceOpens = std::make_shared<std::atomic<int>>(0);
    setup.beforeServiceOpen = [serviceOpens](const QString &) { ++*serviceOpens; };
    const auto state = harness.make(setup);
    ASSERT_TRUE(test::waitForStartup(*state));
    state->runner()->updateRuntimeConfiguration(writeLoggingGit(folder), std::nullopt, {});
    bool done = false;
    ASSERT_NO_FATAL_FAILURE(openUntilAsked(*state, app.path(), done));
    // The end of the log run is awaited with the question still open. This shows that the page
    // runs without the answer, and gives its rows the chance to appear too early.
    ASSERT_TRUE(eventually([&] {
        const std::optional<LoggedRun> log = firstRun(loggedRuns(folder), QStringLiteral(" log "));
        return log && log->end != 0;
    }));
    // Delivers what is already queued for this thread, so that the empty list below is not merely
    // a result waiting to be handed over.
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->history().historyRows->isEmpty());
    EXPECT_FALSE(state->session().activeService.get());
    EXPECT_EQ(serviceOpens->load(), 0) << "a service opened before the answer";
    EXPECT_FALSE(QFileInfo::exists(mark));

    confirmer->answer(0);
    ASSERT_TRUE(eventually([&] { return done && !state->history().historyRows->isEmpty(); }));
    // Exactly one service, opened after the answer.
    EXPECT_EQ(serviceOpens->load(), 1);
}

TEST_F(TrustReview, AnOpenAnsweredAfterANewerOneHasOpenedDoesNotReplaceIt)
{
    // Has no hook or configuration to ask about, so it opens without a question while the older
    // one is still pending.
    test::TestRepository plain = test::TestRepository::init();
    plain.commitFile(QStringLiteral("p.txt"), "p\n", QStringLiteral("first"));
    const auto state = harness.make(setup);
    bool olderDone = false;
    ASSERT_NO_FATAL_FAILURE(openUntilAsked(*state, app.path(), olderDone));
    ASSERT_TRUE(opened(*state, plain.path()));

    // Even a yes comes too late here: the newer open has landed, so the answer ends the older one
    // without opening it or running anything of it.
    confirmer->answer(0);
    ASSERT_TRUE(eventually([&] { return olderDone; }));
    ASSERT_TRUE(state->session().activeService.get());
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, plain.path());
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST_F(TrustReview, TrustingTheRootCoversItsSubfoldersUntilTheConfigurationChanges)
{
    const auto state = harness.make(setup);
    bool done = false;
    // The question is raised by way of src, but the decision has to be kept for the root, which
    // the opens below depend on.
    ASSERT_NO_FATAL_FAILURE(openUntilAsked(*state, app.filePath(QStringLiteral("src")), done));
    EXPECT_FALSE(QFileInfo::exists(mark));
    confirmer->answer(0);
    ASSERT_TRUE(eventually([&] { return done; }));
    ASSERT_TRUE(state->session().activeService.get());
    EXPECT_EQ(confirmer->alerts.size(), 1);

    // The root and another subfolder pass on the one decision.
    ASSERT_TRUE(opened(*state, app.path()));
    // A new folder changes no configuration, so the decision already made still covers it.
    ASSERT_TRUE(QDir().mkpath(app.filePath(QStringLiteral("src/lib"))));
    ASSERT_TRUE(opened(*state, app.filePath(QStringLiteral("src/lib"))));
    EXPECT_EQ(confirmer->alerts.size(), 1);

    // Another setting that names a command makes the configuration differ from what was trusted,
    // so the next open must ask again.
    app.git({QStringLiteral("config"), QStringLiteral("core.sshCommand"), QStringLiteral("ssh -v")});
    done = false;
    // The helper opened() would wait for the end of an open that the question is holding back, so
    // the steps are written out here.
    state->session().openRepository(app.path(), true, [&] { done = true; });
    ASSERT_TRUE(eventually([&] { return bool(confirmer->pending); }));
    confirmer->answer(1);
    ASSERT_TRUE(eventually([&] { return done; }));
    // One question for the first trust and one for the changed configuration. The two opens
    // between them added none.
    EXPECT_EQ(confirmer->alerts.size(), 2);
}

TEST(TrustReviewAlert, ListsEightFindingsAndCountsTheRest)
{
    for (const int count : {8, 9, 12}) {
        RepositoryTrustReport report;
        report.directory = QStringLiteral("/work/app");
        for (int i = 0; i < count; ++i)
            report.findings.append({RepositoryTrustFinding::Kind::configKey, QStringLiteral("alias.a%1").arg(i),
                                    QStringLiteral("!x"), QStringLiteral("file:.git/config")});
        const QString text = RepositoryTrustReview::reviewAlert(report).informativeText;
        // Up to eight findings get a line each. With 12 there are eight lines and a ninth saying
        // "and 4 more", so nine bullets; 9 findings also give nine, the last one saying "and 1
        // more".
        EXPECT_EQ(text.count(QStringLiteral("\u2022 ")), count > 8 ? 9 : 8) << count;
        EXPECT_EQ(text.contains(QStringLiteral("\n\u2022 \u2026and %1 more\n\n").arg(count - 8)), count > 8) << count;
        EXPECT_TRUE(text.endsWith(QStringLiteral("Path: /work/app\n\nOnly trust and open repositories from sources "
                                                 "you trust.")));
    }
}

// A line of the alert names the file a setting is in unless it is the repository's own configuration.
TEST(TrustReviewAlert, NamesTheFileOfASettingOutsideTheRepositorysOwnConfiguration)
{
    struct LineCase {
        const char *origin;
        const char *line;
    };
    // The repository's own .git/config goes unnamed, whether git gives it as a full or a relative
    // path. Another file under the directory is named relative to it, and one elsewhere by its
    // full path.
    const QList<LineCase> cases{
        {"file:/work/app/.git/config", "\u2022 core.worktree = /x\n"},
        {"file:.git/config", "\u2022 core.worktree = /x\n"},
        {"file:/work/app/.git/modules/lib/config", "\u2022 core.worktree = /x (in .git/modules/lib/config)\n"},
        {"file:/elsewhere/extra.cfg", "\u2022 core.worktree = /x (in /elsewhere/extra.cfg)\n"},
    };
    for (const LineCase &line : cases) {
        RepositoryTrustReport report;
        report.directory = QStringLiteral("/work/app");
        report.findings.append({RepositoryTrustFinding::Kind::configKey, QStringLiteral("core.worktree"),
                                QStringLiteral("/x"), QString::fromUtf8(line.origin)});
        EXPECT_TRUE(RepositoryTrustReview::reviewAlert(report).informativeText.contains(QString::fromUtf8(line.line)))
            << line.origin << "\n" << RepositoryTrustReview::reviewAlert(report).informativeText.toStdString();
    }
}

} // namespace
} // namespace brindlemoor
