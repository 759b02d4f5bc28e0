// The home's folders, bookmarks and their summaries (never more than six read at once), the disk
// index, and adding, creating and cloning repositories.

#include "State/StateTestSupport.h"
#include "State/Home/HomeState.h"
#include "State/Home/RepositoryFolders.h"
#include "State/Session/SessionState.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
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

// Clones as the clone sheet asks: into the folder named after the address inside `parent`.
void cloneInside(AppState &state, const QString &url, const QString &parent, std::function<void()> done)
{
    state.home().cloneRepositoryInto(url, RepositoryFolders::joinedPath(parent, RepositoryFolders::inferredRepoName(url)),
                                     std::nullopt, std::move(done));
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
    state->home().reloadFoldersAndBookmarks();
    QList<double> progress;
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::activeActivities) && !state->activeActivities->isEmpty())
            progress.append(state->activeActivities->first().progress.value_or(-1));
    });

    bool done = false;
    state->home().refreshAllRepoSummaries([&] { done = true; });
    ASSERT_TRUE(eventually([&] { return inFlight == 6; }));
    harness.clock->advance(std::chrono::milliseconds(200)); // the activity shows
    for (int released = 0; released < 10; ++released) {
        gate.release();
        ASSERT_TRUE(eventually([&] { return inFlight == std::min(6, 10 - released - 1) || done; }));
    }
    ASSERT_TRUE(eventually([&] { return done; }));

    EXPECT_EQ(most.load(), 6);
    EXPECT_EQ(state->home().repoSummaries->size(), 10);
    EXPECT_TRUE(state->activeActivities->isEmpty());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}

// Six bookmarks that hold git up (an include naming a FIFO, each until the reads' short limit) fill
// every slot; past its patience each gives its slot on, so the seventh is read meanwhile.
TEST_F(AppStateHome, SummariesHeldUpHoldNoOtherBack)
{
    std::vector<test::TestRepository> repositories;
    std::atomic<int> started{0};
    QSemaphore held;
    AppStateSetup setup = harness.setup();
    setup.beforeQuickSummary = [&](const QString &) {
        if (++started <= 6)
            held.acquire();
    };
    const auto state = harness.make(setup);
    ASSERT_TRUE(test::waitForStartup(*state));
    for (int i = 0; i < 7; ++i) {
        repositories.push_back(test::TestRepository::init());
        repositories.back().commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
        (void)state->store()->upsertBookmark(nameOf(repositories.back()), repositories.back().path(), std::nullopt);
    }
    state->home().reloadFoldersAndBookmarks();

    bool done = false;
    state->home().refreshAllRepoSummaries([&] { done = true; });
    ASSERT_TRUE(eventually([&] { return started == 6; }));
    harness.clock->advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(started.load(), 6) << "a slot given on before its patience ran out";
    harness.clock->advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(eventually([&] { return state->home().repoSummaries->size() == 1; }));
    EXPECT_EQ(started.load(), 7);
    EXPECT_FALSE(done);

    held.release(6);
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(state->home().repoSummaries->size(), 7);
}

TEST_F(AppStateHome, FoldersAndBookmarksChangeInTheStore)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("first"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));

    state->home().createFolder(QStringLiteral("   "));
    EXPECT_TRUE(state->home().folders->isEmpty());
    state->home().createFolder(QStringLiteral("  Work \n"));
    ASSERT_EQ(state->home().folders->size(), 1);
    EXPECT_EQ(state->home().folders->first().name, QStringLiteral("Work"));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Created folder 'Work'"));
    state->home().createFolder(QStringLiteral("Work"));
    EXPECT_TRUE(state->lastError->has_value()) << "a duplicate name";
    EXPECT_EQ(state->home().folders->size(), 1);

    const QString folderId = state->home().folders->first().id;
    state->home().selectedFolderFilterId = folderId;
    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->home().addLocalRepository(repository.path(), std::nullopt, false, done); }));
    ASSERT_EQ(state->home().bookmarks->size(), 1);
    EXPECT_EQ(state->home().bookmarks->first().folderId, folderId) << "filed in the filtered folder";
    EXPECT_TRUE(state->home().repoSummaries->contains(repository.path()));

    // Removed under the standardised path both are kept under, whatever the spelling.
    state->home().removeBookmark(repository.path() + QStringLiteral("/./"));
    EXPECT_TRUE(state->home().bookmarks->isEmpty());
    EXPECT_FALSE(state->home().repoSummaries->contains(repository.path()));

    state->home().deleteFolder(folderId);
    EXPECT_TRUE(state->home().folders->isEmpty());
    EXPECT_FALSE(state->home().selectedFolderFilterId->has_value());
}

TEST_F(AppStateHome, ListsReadBeforeANewerReadAreNotShown)
{
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    test::TemporaryDirectory folders(QStringLiteral("lists"));
    for (const char *name : {"kept", "removed"})
        (void)state->store()->upsertBookmark(QString::fromLatin1(name), folders.filePath(QString::fromLatin1(name)), std::nullopt);
    state->home().reloadFoldersAndBookmarks();
    ASSERT_EQ(state->home().bookmarks->size(), 2);

    // A read on another thread (an open recording its bookmark) is overtaken by a removal.
    const quint64 ticket = state->home().beginListsRead();
    HomeState::StoredLists older = HomeState::readFoldersAndBookmarks(*state->store());
    state->home().removeBookmark(folders.filePath(QStringLiteral("removed")));
    state->home().showFoldersAndBookmarks(std::move(older), ticket);
    ASSERT_EQ(state->home().bookmarks->size(), 1);
    EXPECT_EQ(state->home().bookmarks->first().name, QStringLiteral("kept"));
}

TEST_F(AppStateHome, AddingNamesTheRepositoryOrTheFolderThatIsNone)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("src/main.c"), "x\n", QStringLiteral("first"));
    test::TemporaryDirectory plain(QStringLiteral("plain"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));

    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->home().addLocalRepository(plain.path(), std::nullopt, false, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Not a Git repository: ") + QFileInfo(plain.path()).fileName());
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_TRUE(state->home().bookmarks->isEmpty());

    ASSERT_TRUE(test::finishes([&](auto done) {
        state->home().addLocalRepository(repository.filePath(QStringLiteral("src")), std::nullopt, true, done);
    }));
    EXPECT_EQ(state->home().bookmarks->first().name, nameOf(repository));
    EXPECT_EQ(state->home().bookmarks->first().path, repository.path());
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
        state->home().createNewRepository(parent.filePath(QStringLiteral("fresh/new")), QStringLiteral("trunk"), std::nullopt,
                                   done);
    }));
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, parent.filePath(QStringLiteral("fresh/new")));

    ASSERT_TRUE(test::finishes([&](auto done) { cloneInside(*state, bare.path(), parent.path(), done); }));
    const QString expected = parent.filePath(QStringLiteral("origin"));
    ASSERT_TRUE(state->session().activeService.get());
    EXPECT_EQ(state->session().activeService.get()->context().worktreeRoot, expected);
    EXPECT_TRUE(QFileInfo::exists(expected + QStringLiteral("/f.txt")));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Opened ") + QFileInfo(expected).fileName());
    EXPECT_EQ(state->home().bookmarks->size(), 2);

    ASSERT_TRUE(test::finishes([&](auto done) {
        cloneInside(*state, parent.filePath(QStringLiteral("missing.git")), parent.path(), done);
    }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_FALSE(state->transientStatusMessage->has_value());
}

TEST_F(AppStateHome, ASecondDiskIndexCancelsTheFirstWhichPublishesNothing)
{
    const QString home = QDir::homePath();
    for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta")})
        test::runGit(home, {QStringLiteral("init"), QStringLiteral("-q"), home + QStringLiteral("/projects/") + name});
    harness.storePreferences([](AppPreferences &p) {
        p.autoIndexGitRepositories = false;
        p.indexerIgnorePaths = {};
    });
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    HomeState &homeState = state->home();

    bool firstEnded = false;
    bool secondEnded = false;
    bool firstPublished = false;
    homeState.reindexLocalRepositories([&] {
        firstEnded = true;
        firstPublished = !secondEnded && !homeState.isIndexingLocalRepos.get();
    });
    // The second one skips beta, so whatever the first found cannot pass for the second's result.
    state->updatePreferences([&](AppPreferences &p) { p.indexerIgnorePaths = {home + QStringLiteral("/projects/beta")}; });
    homeState.reindexLocalRepositories([&] { secondEnded = true; });
    EXPECT_TRUE(homeState.isIndexingLocalRepos.get());
    ASSERT_TRUE(eventually([&] { return firstEnded && secondEnded; }));

    EXPECT_FALSE(firstPublished);
    ASSERT_EQ(homeState.indexedLocalRepositories->size(), 1);
    EXPECT_TRUE(homeState.indexedLocalRepositories->first().endsWith(QStringLiteral("/projects/alpha")));
    EXPECT_FALSE(homeState.isIndexingLocalRepos.get());
    EXPECT_TRUE(state->activeActivities->isEmpty()) << "both activities ended";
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

// A clone's origin served over loopback HTTP, the folder to clone inside and a started state.
class AppStateServedClone : public AppStateHome {
protected:
    void SetUp() override
    {
        state = harness.make();
        ASSERT_TRUE(test::waitForStartup(*state));
    }

    const ServedOrigin served;
    test::TemporaryDirectory parent{QStringLiteral("parent")};
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateServedClone, AClonePasswordGoesToTheKeyringNotIntoTheConfiguration)
{
    QStringList statusTexts;
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::statusMessage))
            statusTexts.append(state->statusMessage);
    });
    const QString url = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/served.git").arg(served.server.port());
    const QString &account = served.account;

    ASSERT_TRUE(test::finishes([&](auto done) { cloneInside(*state, url, parent.path(), done); }));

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

TEST_F(AppStateHome, AnAddressGoesToGitEncodedAndWithoutItsPassword)
{
    test::TemporaryDirectory parent(QStringLiteral("parent"));
    const auto state = harness.make();
    ASSERT_TRUE(test::waitForStartup(*state));
    // Nothing listens on port 9: each clone fails at once, after git was started.
    const QStringList addresses{QStringLiteral("http://ada:s3cret@127.0.0.1:9/team/my%20repo.git"),
                                QStringLiteral("http://ada:s3cret@127.0.0.1:9/team/my repo.git")};
    for (const QString &address : addresses) {
        ASSERT_TRUE(test::finishes([&](auto done) { cloneInside(*state, address, parent.path(), done); }));
        QStringList cloneArguments;
        for (const GitTranscriptEntry &entry : state->runner()->transcript()->snapshot())
            if (entry.arguments.contains(QStringLiteral("clone")))
                cloneArguments = entry.arguments;
        ASSERT_FALSE(cloneArguments.isEmpty()) << address.toStdString();
        EXPECT_TRUE(cloneArguments.contains(QStringLiteral("http://127.0.0.1:9/team/my%20repo.git")))
            << cloneArguments.join(u' ').toStdString();
        EXPECT_FALSE(cloneArguments.join(u' ').contains(QStringLiteral("s3cret"))) << address.toStdString();
    }
}

TEST_F(AppStateServedClone, AFailedCloneTakesItsPasswordOutOfTheKeyring)
{
    const QString &account = served.account;
    KeychainGitCredentialStore keyring;
    keyring.remove(account);
    const QString url = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/absent.git").arg(served.server.port());
    ASSERT_TRUE(test::finishes([&](auto done) { cloneInside(*state, url, parent.path(), done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_TRUE(state->lastError->has_value());
    EXPECT_FALSE(keyring.secret(account).has_value());
    keyring.remove(account);
}

TEST_F(AppStateServedClone, AFailedClonePutsTheEarlierPasswordBackAndTheNextCloneIsAnsweredAgain)
{
    const QString &account = served.account;
    KeychainGitCredentialStore keyring;
    keyring.save(QStringLiteral("older"), account);
    const QString base = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/").arg(served.server.port());

    ASSERT_TRUE(test::finishes(
        [&](auto done) { cloneInside(*state, base + QStringLiteral("absent.git"), parent.path(), done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_EQ(keyring.secret(account), QStringLiteral("older"));

    // The helper has just answered this host's questions; the password given anew is still offered.
    ASSERT_TRUE(test::finishes(
        [&](auto done) { cloneInside(*state, base + QStringLiteral("served.git"), parent.path(), done); }));
    EXPECT_FALSE(state->lastError->has_value()) << state->lastError->value_or(QString()).toStdString();
    EXPECT_TRUE(QFileInfo::exists(parent.filePath(QStringLiteral("served/f.txt"))));
    EXPECT_EQ(keyring.secret(account), QStringLiteral("s3cret"));
    keyring.remove(account);
}

TEST_F(AppStateServedClone, ACloneIntoAFolderShowsGitsProgressAndARefusedNameRunsNoGit)
{
    QList<double> fractions;
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::activeActivities))
            for (const ActivityItem &item : state->activeActivities.get())
                if (item.progress)
                    fractions.append(*item.progress);
    });
    const QString url = QStringLiteral("http://ada:s3cret@127.0.0.1:%1/served.git").arg(served.server.port());
    const QString target = parent.filePath(QStringLiteral("my copy"));
    ASSERT_TRUE(test::finishes([&](auto done) { state->home().cloneRepositoryInto(url, target, std::nullopt, done); }));
    EXPECT_FALSE(state->lastError->has_value()) << state->lastError->value_or(QString()).toStdString();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/f.txt")));
    ASSERT_FALSE(fractions.isEmpty()) << "git's percentages reach the activity";
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    KeychainGitCredentialStore().remove(served.account);

    const size_t requests = served.server.requests().size();
    ASSERT_TRUE(test::finishes(
        [&](auto done) { state->home().cloneRepositoryInto(url, parent.filePath(QStringLiteral("-x")), std::nullopt, done); }));
    EXPECT_EQ(state->statusMessage.get(), QStringLiteral("Clone failed"));
    EXPECT_EQ(state->lastError.get(), QStringLiteral("A folder name cannot start with “-”."));
    EXPECT_EQ(served.server.requests().size(), requests);
    EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("-x"))));
}

TEST(RepositoryFolders, TheCloneNameIsTheLastSlashPieceAndOnlyFolderNamesPass)
{
    const QList<std::pair<QString, QString>> names{
        {QStringLiteral(""), QStringLiteral("repository")},
        {QStringLiteral("  ///  "), QStringLiteral("repository")},
        {QStringLiteral(" https://example.com/org/repo.git\n"), QStringLiteral("repo")},
        {QStringLiteral("https://example.com/org/repo.git/"), QStringLiteral("repo")},
        {QStringLiteral("https://example.com/org/repo.GIT"), QStringLiteral("repo.GIT")},
        {QStringLiteral("git@example.com:org/repo.git"), QStringLiteral("repo")},
        {QStringLiteral("git@example.com:repo.git"), QStringLiteral("git@example.com:repo")},
        {QStringLiteral("https://example.com/org/.git"), QStringLiteral("")},
        {QStringLiteral("https://example.com/a/b%20c?x=1#y"), QStringLiteral("b%20c?x=1#y")},
        {QStringLiteral("https://example.com:8443"), QStringLiteral("example.com:8443")},
    };
    for (const auto &[url, name] : names)
        EXPECT_EQ(RepositoryFolders::inferredRepoName(url), name) << url.toStdString();

    for (const QString &refused : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("-rf"),
                                   QStringLiteral("a/b"), QStringLiteral("tab\there"), QStringLiteral("nul\u0001")})
        EXPECT_TRUE(RepositoryFolders::folderNameProblem(refused).has_value()) << refused.toStdString();
    for (const QString &taken : {QStringLiteral("repo"), QStringLiteral("my repo"), QStringLiteral("a-b"),
                                 QStringLiteral(".hidden"), QStringLiteral("git@example.com:repo")})
        EXPECT_FALSE(RepositoryFolders::folderNameProblem(taken).has_value()) << taken.toStdString();

    EXPECT_EQ(RepositoryFolders::joinedPath(QStringLiteral("/w/"), QStringLiteral("r")), QStringLiteral("/w/r"));
    EXPECT_EQ(RepositoryFolders::joinedPath(QStringLiteral("/w"), QStringLiteral("r")), QStringLiteral("/w/r"));
    EXPECT_EQ(RepositoryFolders::joinedPath(QString(), QStringLiteral("r")), QStringLiteral("r"));
}

} // namespace
} // namespace brindlemoor
