// The window's moves between repositories, home and hub; the home's folders, bookmarks and their
// summaries (never more than six read at once); and adding, creating and cloning repositories.

#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Platform/FilePaths.h"

#include "Credentials/GitCredentialAccount.h"
#include "Credentials/KeychainHelper.h"

#include "GitHttpBackendServer.h"
#include "TestRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace brindlemoor {
namespace {

using test::eventually;

QString nameOf(const test::TestRepository &repository)
{
    return QFileInfo(repository.path()).fileName();
}

class AppStateNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (test::TestRepository *repository : {&a, &b, &c, &d})
            repository->commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
        state = harness.make();
    }
    void open(const test::TestRepository &repository)
    {
        ASSERT_TRUE(test::finishes([&](auto done) { state->session().openRepository(repository.path(), true, done); }));
    }
    void step(void (AppState::*move)(std::function<void()>))
    {
        ASSERT_TRUE(test::finishes([&](auto done) { (state.get()->*move)(done); }));
    }
    [[nodiscard]] QString shown() const { return state->session().activeService.get()->context().worktreeRoot; }

    test::StateHarness harness;
    test::TestRepository a = test::TestRepository::init();
    test::TestRepository b = test::TestRepository::init();
    test::TestRepository c = test::TestRepository::init();
    test::TestRepository d = test::TestRepository::init();
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateNavigation, BackAndForwardThroughThreeRepositories)
{
    open(a);
    open(b);
    open(c);
    step(&AppState::goBack);
    step(&AppState::goBack);
    EXPECT_EQ(shown(), a.path());
    EXPECT_EQ(state->navForwardStack.get(), (QStringList{c.path(), b.path()}));
    EXPECT_TRUE(state->navBackStack->isEmpty());

    step(&AppState::goForward);
    EXPECT_EQ(shown(), b.path());
    EXPECT_EQ(state->navBackStack.get(), QStringList{a.path()});

    open(d);
    EXPECT_TRUE(state->navForwardStack->isEmpty());
    EXPECT_EQ(state->navBackStack.get(), (QStringList{a.path(), b.path()}));
}

TEST_F(AppStateNavigation, BackFromTheFirstRepositoryLeadsHomeAndForwardReturns)
{
    open(a);
    EXPECT_TRUE(state->canGoBack());
    EXPECT_FALSE(state->canGoForward());
    int modeCalls = 0;
    test::countChanges(*state, StateKey::appMode, modeCalls);

    step(&AppState::goBack);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoriesHome);
    EXPECT_EQ(state->navForwardStack.get(), QStringList{a.path()});
    EXPECT_TRUE(state->canGoForward());
    EXPECT_FALSE(state->canGoBack());
    EXPECT_EQ(modeCalls, 1);

    step(&AppState::showRepositoriesHome);
    EXPECT_EQ(modeCalls, 1) << "already home";
    EXPECT_EQ(state->navForwardStack.get(), QStringList{a.path()});

    const auto before = state->session().activeService.get();
    step(&AppState::goForward);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    EXPECT_EQ(shown(), a.path());
    EXPECT_NE(state->session().activeService.get(), before) << "opened anew";
    EXPECT_TRUE(state->navBackStack->isEmpty());

    step(&AppState::goForward);
    EXPECT_EQ(shown(), a.path()) << "nothing ahead";
}

TEST_F(AppStateNavigation, BackFromTheServicesHubReturnsToTheRepository)
{
    open(a);
    step(&AppState::showServicesHub);
    EXPECT_TRUE(state->canGoBack());
    step(&AppState::showServicesHub);
    EXPECT_EQ(state->navBackStack.get(), QStringList{a.path()}) << "shown again, pushed once";
    step(&AppState::goBack);
    EXPECT_EQ(state->appMode.get(), AppViewMode::repositoryWorkspace);
    EXPECT_EQ(shown(), a.path());
    EXPECT_TRUE(state->navBackStack->isEmpty());
    EXPECT_TRUE(state->navForwardStack->isEmpty());

    // From the home the hub has no repository to lead back to.
    step(&AppState::showRepositoriesHome);
    step(&AppState::showServicesHub);
    EXPECT_FALSE(state->canGoBack());
}

TEST_F(AppStateNavigation, BackToARepositoryWhoseReviewIsCancelledStaysPut)
{
    open(a);
    open(b);
    // a now needs a review, which the user cancels.
    a.git({QStringLiteral("config"), QStringLiteral("core.sshCommand"), QStringLiteral("ssh -v")});
    harness.confirmer->answers = {1};
    step(&AppState::goBack);
    EXPECT_EQ(shown(), b.path());
    EXPECT_TRUE(state->navBackStack->isEmpty());
    EXPECT_EQ(state->navForwardStack.get(), QStringList{b.path()});
}

class AppStateHome : public ::testing::Test {
protected:
    test::StateHarness harness;
};

TEST_F(AppStateHome, SummarisesTenBookmarksAtMostSixAtATime)
{
    std::vector<test::TestRepository> repositories;
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    QSemaphore gate;
    AppStateSetup setup = harness.setup();
    setup.beforeQuickSummary = [&](const QString &) {
        const int now = ++inFlight;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        gate.acquire();
        --inFlight;
    };
    const auto state = harness.make(setup);
    ASSERT_TRUE(test::waitForStartup(*state));
    for (int i = 0; i < 10; ++i) {
        repositories.push_back(test::TestRepository::init());
        repositories.back().commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
        (void)state->store()->upsertBookmark(nameOf(repositories.back()), repositories.back().path(), std::nullopt);
    }
    state->reloadFoldersAndBookmarks();
    QList<double> progress;
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::activeActivities) && !state->activeActivities->isEmpty())
            progress.append(state->activeActivities->first().progress.value_or(-1));
    });

    bool done = false;
    state->refreshAllRepoSummaries([&] { done = true; });
    ASSERT_TRUE(eventually([&] { return inFlight == 6; }));
    harness.clock->advance(std::chrono::milliseconds(200)); // the activity shows
    for (int released = 0; released < 10; ++released) {
        gate.release();
        ASSERT_TRUE(eventually([&] { return inFlight == std::min(6, 10 - released - 1) || done; }));
    }
    ASSERT_TRUE(eventually([&] { return done; }));

    EXPECT_EQ(most.load(), 6);
    EXPECT_EQ(state->repoSummaries->size(), 10);
    EXPECT_TRUE(state->activeActivities->isEmpty());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}

TEST_F(AppStateHome, FoldersAndBookmarksChangeInTheStore)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));

    state->createFolder(QStringLiteral("   "));
    EXPECT_TRUE(state->folders->isEmpty());
    state->createFolder(QStringLiteral("  Work \n"));
    ASSERT_EQ(state->folders->size(), 1);
    EXPECT_EQ(state->folders->first().name, QStringLiteral("Work"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Created folder 'Work'"));
    state->createFolder(QStringLiteral("Work"));
    EXPECT_TRUE(state->lastError->has_value()) << "a duplicate name";
    EXPECT_EQ(state->folders->size(), 1);

    const QString folderId = state->folders->first().id;
    state->selectedFolderFilterId = folderId;
    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->addLocalRepository(repository.path(), std::nullopt, false, done); }));
    ASSERT_EQ(state->bookmarks->size(), 1);
    EXPECT_EQ(state->bookmarks->first().folderId, folderId) << "filed in the filtered folder";
    EXPECT_TRUE(state->repoSummaries->contains(repository.path()));

    // Removed under the standardised path both are kept under, whatever the spelling.
    state->removeBookmark(repository.path() + QStringLiteral("/./"));
    EXPECT_TRUE(state->bookmarks->isEmpty());
    EXPECT_FALSE(state->repoSummaries->contains(repository.path()));

    state->deleteFolder(folderId);
    EXPECT_TRUE(state->folders->isEmpty());
    EXPECT_FALSE(state->selectedFolderFilterId->has_value());
}

TEST_F(AppStateHome, AddingNamesTheRepositoryOrTheFolderThatIsNone)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("src/main.c"), "x\n", QStringLiteral("first"));
    test::TemporaryDirectory plain(QStringLiteral("plain"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));

    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->addLocalRepository(plain.path(), std::nullopt, false, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Not a Git repository: ") + QFileInfo(plain.path()).fileName());
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(state->bookmarks->isEmpty());

    ASSERT_TRUE(test::finishes([&](auto done) {
        state->addLocalRepository(repository.filePath(QStringLiteral("src")), std::nullopt, true, done);
    }));
    EXPECT_EQ(state->bookmarks->first().name, nameOf(repository));
    EXPECT_EQ(state->bookmarks->first().path, repository.path());
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, repository.path());
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Opened ") + nameOf(repository));
    EXPECT_FALSE(state->lastError->has_value());
}

TEST_F(AppStateHome, CreatesAndClonesIntoANewFolderInsideTheChosenOne)
{
    test::TestRepository origin = test::TestRepository::init();
    origin.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
    test::TestRepository bare = origin.addBareRemote();
    test::TemporaryDirectory parent(QStringLiteral("parent"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));

    ASSERT_TRUE(test::finishes([&](auto done) {
        state->createNewRepository(parent.filePath(QStringLiteral("fresh/new")), QStringLiteral("trunk"), std::nullopt,
                                   done);
    }));
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, parent.filePath(QStringLiteral("fresh/new")));

    ASSERT_TRUE(test::finishes([&](auto done) { state->cloneRepository(bare.path(), parent.path(), std::nullopt, done); }));
    const QString expected = parent.filePath(QStringLiteral("origin"));
    ASSERT_TRUE(state->session().activeService.get());
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, expected);
    EXPECT_TRUE(QFileInfo::exists(expected + QStringLiteral("/f.txt")));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Opened ") + QFileInfo(expected).fileName());
    EXPECT_EQ(state->bookmarks->size(), 2);

    ASSERT_TRUE(test::finishes([&](auto done) {
        state->cloneRepository(parent.filePath(QStringLiteral("missing.git")), parent.path(), std::nullopt, done);
    }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_FALSE(state->transientStatusMessage->has_value());
}

// A repository with one commit served over loopback HTTP as "served.git", asking for ada / s3cret,
// and the keyring account that answers git's prompt for it.
struct ServedOrigin {
    static test::TestRepository committed()
    {
        test::TestRepository repository = test::TestRepository::init();
        repository.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
        return repository;
    }

    test::TestRepository origin = committed();
    test::TestRepository bare = origin.addBareRemote(QStringLiteral("served"));
    test::GitHttpBackendServer server{QFileInfo(bare.path()).absolutePath(), QStringLiteral("ada"),
                                      QStringLiteral("s3cret")};
    QString account =
        GitCredentialAccount::https(QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("ada"));
};

TEST_F(AppStateHome, AClonePasswordGoesToTheKeyringNotIntoTheConfiguration)
{
    const ServedOrigin served;
    test::TemporaryDirectory parent(QStringLiteral("parent"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    QStringList statusTexts;
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::statusMessage))
            statusTexts.append(state->statusMessage);
    });
    const QString url = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/served.git").arg(served.server.port());
    const QString &account = served.account;

    ASSERT_TRUE(test::finishes([&](auto done) { state->cloneRepository(url, parent.path(), std::nullopt, done); }));

    const QString clone = parent.filePath(QStringLiteral("served"));
    EXPECT_FALSE(state->lastError->has_value()) << state->lastError->value_or(QString()).toStdString();
    EXPECT_TRUE(QFileInfo::exists(clone + QStringLiteral("/f.txt")));
    EXPECT_GT(served.server.authorizedRequestCount(), 0);
    QFile config(clone + QStringLiteral("/.git/config"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    EXPECT_FALSE(text.contains("s3cret"));
    EXPECT_FALSE(text.contains("ada@"));
    EXPECT_EQ(KeychainGitCredentialStore().secret(account), QStringLiteral("s3cret"));
    for (const QString &shown : statusTexts)
        EXPECT_FALSE(shown.contains(QStringLiteral("s3cret"))) << shown.toStdString();
    KeychainGitCredentialStore().remove(account);
}

TEST_F(AppStateHome, AFailedCloneTakesItsPasswordOutOfTheKeyring)
{
    const ServedOrigin served;
    test::TemporaryDirectory parent(QStringLiteral("parent"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    const QString &account = served.account;
    KeychainGitCredentialStore keyring;
    keyring.remove(account);
    const QString url = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/absent.git").arg(served.server.port());
    ASSERT_TRUE(test::finishes([&](auto done) { state->cloneRepository(url, parent.path(), std::nullopt, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_FALSE(keyring.secret(account).has_value());
    keyring.remove(account);
}

TEST_F(AppStateHome, AFailedClonePutsTheEarlierPasswordBackAndTheNextCloneIsAnsweredAgain)
{
    const ServedOrigin served;
    test::TemporaryDirectory parent(QStringLiteral("parent"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    const QString &account = served.account;
    KeychainGitCredentialStore keyring;
    keyring.save(QStringLiteral("older"), account);
    const QString base = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/").arg(served.server.port());

    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->cloneRepository(base + QStringLiteral("absent.git"), parent.path(), std::nullopt, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_EQ(keyring.secret(account), QStringLiteral("older"));

    // The helper has just answered this host's questions; the password given anew is still offered.
    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->cloneRepository(base + QStringLiteral("served.git"), parent.path(), std::nullopt, done); }));
    EXPECT_FALSE(state->lastError->has_value()) << state->lastError->value_or(QString()).toStdString();
    EXPECT_TRUE(QFileInfo::exists(parent.filePath(QStringLiteral("served/f.txt"))));
    EXPECT_EQ(keyring.secret(account), QStringLiteral("s3cret"));
    keyring.remove(account);
}

TEST(CloneFolderName, IsTheLastPathPieceWithoutDotGit)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("https://user:secret@example.com/team/app.git"), QStringLiteral("app")},
        {QStringLiteral("https://example.com/team/app/"), QStringLiteral("app")},
        {QStringLiteral("git@example.com:team/tool.git"), QStringLiteral("tool")},
        {QStringLiteral("ssh://git@example.com:2222/lib.git"), QStringLiteral("lib")},
        {QStringLiteral("/srv/git/site.git"), QStringLiteral("site")},
        {QStringLiteral("https://example.com/"), QStringLiteral("repository")},
        {QStringLiteral("https://example.com/.."), QStringLiteral("repository")},
    };
    for (const auto &[url, name] : cases)
        EXPECT_EQ(AppState::cloneFolderName(url), name) << url.toStdString();
}

} // namespace
} // namespace brindlemoor
