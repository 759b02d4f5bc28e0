// Construction and start-up: the database fallback and the fatal path, collaborators shared with the
// first window, the accounts' selection, the git check, the login shell's environment and what later
// windows reuse of the first one's start-up.

#include "State/Accounts/AccountsState.h"
#include "State/Home/HomeState.h"
#include "State/StartupFindings.h"
#include "State/StateTestSupport.h"

#include "Git/GitRunner.h"
#include "Store/BrindlemoorStore.h"

#include "FakeExecutable.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::runnerEnvironmentValue;
using test::StateHarness;
using test::waitForStartup;

// Points the login-shell read at a script that prints a fixed environment and counts its runs.
class FakeLoginShell final {
public:
    explicit FakeLoginShell(const test::TemporaryDirectory &folder)
        : m_counter(folder.filePath(QStringLiteral("shell-runs"))), m_previous(qgetenv("SHELL"))
    {
        const QString shell = test::writeFakeExecutable(
            folder.path(), QStringLiteral("login-shell"),
            "echo run >> '" + m_counter.toUtf8() + "'\n"
            "env() { printf 'FROM_SHELL=1\\0GIT_DIR=/elsewhere\\0SHARED=shell\\0'; }\n"
            "eval \"$3\"");
        qputenv("SHELL", shell.toUtf8());
    }
    ~FakeLoginShell() { qputenv("SHELL", m_previous); }
    [[nodiscard]] int runs() const { return test::readWholeFile(m_counter).count("run"); }

private:
    QString m_counter;
    QByteArray m_previous;
};

TEST(AppStateConstruction, FallsBackToATemporaryDatabaseWhenTheFolderCannotBeMade)
{
    StateHarness harness;
    QFile blocker(harness.folder().filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppStateSetup setup = harness.setup();
    setup.storeURL = blocker.fileName() + QStringLiteral("/data/brindlemoor.sqlite");

    const std::unique_ptr<AppState> state = harness.make(setup);
    ASSERT_TRUE(state->storeRecoveryIssue->has_value());
    EXPECT_EQ(state->storeRecoveryIssue.get()->databaseURL, setup.storeURL);
    EXPECT_FALSE(state->storeRecoveryIssue.get()->errorDescription.isEmpty());
    state->store()->createFolder(QStringLiteral("Work"));
    EXPECT_EQ(state->store()->listFolders().size(), 1);
    EXPECT_TRUE(harness.confirmer->alerts.isEmpty());
}

// The state takes the database opened ahead at its location, with the home's lists read there
// (or reads them itself when they were not); where none opened there, it opens the file itself, and
// one that cannot be opened is reported as before.
TEST(AppStateConstruction, TakesTheDatabaseOpenedAheadOrOpensItsOwn)
{
    StateHarness harness;
    const QString opened = harness.folder().filePath(QStringLiteral("ahead.sqlite"));
    const auto ahead = std::make_shared<BrindlemoorStore>(opened);
    ahead->createFolder(QStringLiteral("Opened ahead"));
    // Read ahead, so not in the file: only a state that took them shows it.
    HomeState::StoredLists readAhead;
    readAhead.folders.append(RepoGroupFolder{QStringLiteral("read-ahead"), QStringLiteral("Read ahead"), 0});
    struct Case {
        const char *name;
        QString location;
        std::optional<HomeState::StoredLists> lists;
        bool takesAhead;
        bool recovered;
        QStringList folders;
    };
    const QList<Case> cases{
        {"opened ahead there, with its lists", opened, readAhead, true, false, {QStringLiteral("Read ahead")}},
        {"opened ahead there, without them", opened, std::nullopt, true, false, {QStringLiteral("Opened ahead")}},
        {"none opened there", harness.folder().filePath(QStringLiteral("own.sqlite")), readAhead, false, false, {}},
        {"none, and the file cannot be opened", QStringLiteral("/proc/brindlemoor/brindlemoor.sqlite"), readAhead,
         false, true, {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        AppStateSetup setup = harness.setup();
        setup.storeURL = each.location;
        QStringList asked;
        setup.takeStoreOpenedAhead = [&](const QString &location) {
            asked.append(location);
            return location == opened ? AppStateSetup::StoreOpenedAhead{ahead, each.lists}
                                      : AppStateSetup::StoreOpenedAhead();
        };
        const std::unique_ptr<AppState> state = harness.make(setup);
        EXPECT_EQ(asked, QStringList{each.location});
        EXPECT_EQ(state->store() == ahead, each.takesAhead);
        EXPECT_EQ(state->storeRecoveryIssue->has_value(), each.recovered);
        QStringList folders;
        for (const RepoGroupFolder &folder : state->home().folders.get())
            folders.append(folder.name);
        EXPECT_EQ(folders, each.folders);
    }
}

TEST(AppStateConstruction, EndsTheProcessWhenNoDatabaseCanBeOpened)
{
    StateHarness harness;
    AppStateSetup setup = harness.setup();
    setup.storeURL = QStringLiteral("/proc/brindlemoor/brindlemoor.sqlite");
    setup.openTemporaryStore = []() -> std::unique_ptr<BrindlemoorStore> {
        throw StoreError(StoreError::Kind::openFailed, QStringLiteral("out of memory"));
    };
    std::optional<int> exitStatus;
    setup.exitProcess = [&](int status) { exitStatus = status; };

    EXPECT_THROW(harness.make(setup), StartupAborted);
    EXPECT_EQ(exitStatus, 1);
    ASSERT_EQ(harness.confirmer->alerts.size(), 1);
    const Alert &alert = harness.confirmer->alerts.first();
    EXPECT_EQ(alert.style, Alert::Style::critical);
    EXPECT_EQ(alert.message, QStringLiteral("Brindlemoor cannot start"));
    EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("The database at ") + setup.storeURL
                                                 + QStringLiteral(" could not be opened (")));
    EXPECT_TRUE(alert.informativeText.endsWith(
        QStringLiteral("), and no temporary database could be created either (SQLite open failed: out of memory).")));
    EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("Quit")});
}

TEST(AppStateConstruction, LaterWindowsShareTheFirstWindowsUpdateChecks)
{
    StateHarness harness;
    QList<bool> madeWithStartFlag;
    AppStateSetup setup = harness.setup();
    setup.enableAutoUpdater = true;
    setup.makeUpdateManager = [&](bool startAutomatically, const AppPreferences &) {
        madeWithStartFlag.append(startAutomatically);
        return std::make_shared<test::RecordingUpdateChecks>();
    };
    const std::unique_ptr<AppState> first = harness.make(setup);
    setup.sharedUpdateManager = first->updateManager();
    const std::unique_ptr<AppState> second = harness.make(setup);

    EXPECT_EQ(madeWithStartFlag, QList<bool>{true});
    EXPECT_EQ(second->updateManager(), first->updateManager());
}

TEST(AppStateConstruction, LoadsTheStoredAccountsAndSelectsTheFirst)
{
    const auto account = [](const QString &user) {
        return ServiceAccount::make(QUuid::createUuid(), ServiceProviderKind::github, QStringLiteral("github.com"),
                                    user, {}, {}, CloneProtocolPreference::https,
                                    QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    };
    const QList<ServiceAccount> two{account(QStringLiteral("ann")), account(QStringLiteral("bob"))};
    for (const QList<ServiceAccount> &stored : {two, QList<ServiceAccount>{}}) {
        StateHarness harness;
        ServiceAccountsPersistence(harness.defaults()).save(stored);
        const std::unique_ptr<AppState> state = harness.make();
        EXPECT_EQ(state->accounts().serviceAccounts.get(), stored);
        EXPECT_EQ(state->accounts().selectedServiceAccountId.get(),
                  stored.isEmpty() ? std::nullopt : std::optional<QUuid>(stored.first().id));
    }
}

TEST(AppStateStartup, ShowsGitsVersionOrJustGitWhenTheCheckFails)
{
    struct Case {
        const char *name;
        QByteArray fakeGit; // empty: the real git
        QString expected;
    };
    const Case cases[] = {
        {"git 2.43", "echo 'git version 2.43.0'", QStringLiteral("git")},
        {"no git at the chosen path", "exit 127", QStringLiteral("git")},
        {"the real git", {}, QString()},
    };
    for (const Case &c : cases) {
        StateHarness harness;
        if (!c.fakeGit.isEmpty()) {
            const QString git = test::writeFakeExecutable(harness.folder().path(), QStringLiteral("git"), c.fakeGit);
            harness.storePreferences([&](AppPreferences &p) { p.gitBinaryPath = git; });
        }
        const std::unique_ptr<AppState> state = harness.started();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(state->gitVersionString->startsWith(QStringLiteral("git version 2."))) << c.name;
        } else {
            EXPECT_EQ(state->gitVersionString.get(), c.expected) << c.name;
        }
        EXPECT_FALSE(state->lastError->has_value()) << c.name;
    }
}

TEST(AppStateStartup, LoginShellEnvironmentReachesGitWithoutRepositoryVariables)
{
    StateHarness harness;
    const FakeLoginShell shell(harness.folder());
    harness.storePreferences([](AppPreferences &p) {
        p.requestLoginShellEnvironment = true;
        p.customEnvironmentVariables = {{QUuid::createUuid(), QStringLiteral("SHARED"), QStringLiteral("custom")}};
    });
    const std::unique_ptr<AppState> state = harness.started();

    EXPECT_EQ(state->loginShellEnvCache->value(QStringLiteral("FROM_SHELL")), QStringLiteral("1"));
    EXPECT_FALSE(state->loginShellEnvCache->contains(QStringLiteral("GIT_DIR")));
    const GitRunner &runner = *state->runner();
    EXPECT_EQ(runnerEnvironmentValue(runner, QStringLiteral("FROM_SHELL")), QStringLiteral("1"));
    EXPECT_EQ(runnerEnvironmentValue(runner, QStringLiteral("SHARED")), QStringLiteral("custom"));
    EXPECT_TRUE(runnerEnvironmentValue(runner, QStringLiteral("GIT_DIR")).isEmpty());
}

TEST(AppStateStartup, LoginShellSwitchedOnLaterLeavesTheWindowOnItsCustomVariables)
{
    StateHarness harness;
    const FakeLoginShell shell(harness.folder());
    const std::unique_ptr<AppState> state = harness.started();
    state->updatePreferences([](AppPreferences &p) {
        p.requestLoginShellEnvironment = true;
        p.customEnvironmentVariables = {{QUuid::createUuid(), QStringLiteral("ONLY_CUSTOM"), QStringLiteral("yes")}};
    });

    EXPECT_TRUE(state->loginShellEnvCache->isEmpty());
    EXPECT_EQ(shell.runs(), 0);
    EXPECT_TRUE(runnerEnvironmentValue(*state->runner(), QStringLiteral("FROM_SHELL")).isEmpty());
    EXPECT_EQ(runnerEnvironmentValue(*state->runner(), QStringLiteral("ONLY_CUSTOM")), QStringLiteral("yes"));

    // A window made afterwards reads the shell at its start-up.
    const std::unique_ptr<AppState> later = harness.started();
    EXPECT_EQ(later->loginShellEnvCache->value(QStringLiteral("FROM_SHELL")), QStringLiteral("1"));
}

TEST(AppStateStartup, LaterWindowsReuseTheShellTheGitCheckAndTheDiskIndex)
{
    StateHarness harness;
    const FakeLoginShell shell(harness.folder());
    const QString gitRuns = harness.folder().filePath(QStringLiteral("git-runs"));
    const QString git = test::writeFakeExecutable(harness.folder().path(), QStringLiteral("git"),
                                                  "echo run >> '" + gitRuns.toUtf8() + "'\necho 'git version 2.47.1'");
    const QString home = QDir::homePath();
    test::runGit(home, {QStringLiteral("init"), QStringLiteral("-q"), home + QStringLiteral("/projects/alpha")});
    harness.storePreferences([&](AppPreferences &p) {
        p.requestLoginShellEnvironment = true;
        p.autoIndexGitRepositories = true;
        p.indexerIgnorePaths = {};
        p.gitBinaryPath = git;
    });

    const std::unique_ptr<AppState> first = harness.started();
    test::runGit(home, {QStringLiteral("init"), QStringLiteral("-q"), home + QStringLiteral("/projects/beta")});
    AppStateSetup setup = harness.setup();
    setup.sharedFindings = first->startupFindings();
    const std::unique_ptr<AppState> second = harness.make(setup);
    ASSERT_TRUE(waitForStartup(*second));

    EXPECT_EQ(shell.runs(), 1);
    EXPECT_EQ(test::readWholeFile(gitRuns).count("run"), 1);
    EXPECT_EQ(second->gitVersionString.get(), QStringLiteral("git version 2.47.1"));
    EXPECT_EQ(second->loginShellEnvCache.get(), first->loginShellEnvCache.get());
    ASSERT_EQ(first->home().indexedLocalRepositories->size(), 1);
    EXPECT_TRUE(first->home().indexedLocalRepositories->first().endsWith(QStringLiteral("/projects/alpha")));
    EXPECT_EQ(second->home().indexedLocalRepositories.get(), first->home().indexedLocalRepositories.get());
    EXPECT_FALSE(second->home().isIndexingLocalRepos.get());

    // Asking for a new index walks the disk again.
    bool reindexed = false;
    second->home().reindexLocalRepositories([&] { reindexed = true; });
    ASSERT_TRUE(test::eventually([&] { return reindexed; }));
    EXPECT_EQ(second->home().indexedLocalRepositories->size(), 2);
}

TEST(AppStateStartup, RefreshesTheSummariesOfTheBookmarkedRepositories)
{
    StateHarness harness;
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    {
        BrindlemoorStore store(harness.storePath());
        store.upsertBookmark(QStringLiteral("repo"), repository.path(), std::nullopt);
    }
    const std::unique_ptr<AppState> state = harness.started();

    ASSERT_EQ(state->home().bookmarks->size(), 1);
    const QMap<QString, RepoSummaryStatus> summaries = state->home().repoSummaries.get();
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries.first().branchName, repository.currentBranch());
    EXPECT_EQ(summaries.first().commitCount, 1);
    EXPECT_TRUE(state->activeActivities->isEmpty());
}

} // namespace
} // namespace brindlemoor
