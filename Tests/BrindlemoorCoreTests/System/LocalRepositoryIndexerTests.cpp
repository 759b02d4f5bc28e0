/*
 * Runs the repository scan over temporary home folders filled with real repositories, links and
 * locked folders. Each test builds a tree, scans it, and checks the repositories found and usually
 * the number of directories visited. The count matters because it shows where the walk stopped: at
 * a repository, at the depth limit, at an ignored folder or at a link. The last tests cover
 * cancelling and the overload that starts from the user's own home.
 */
#include "System/LocalRepositoryIndexer.h"

#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;
namespace helper = brindlemoor::SystemEnvironmentHelper;

namespace {

// A throw-away home folder in which real repositories are made with `git init`.
class FakeHome {
public:
    FakeHome() : m_folder(QStringLiteral("home")) {}

    [[nodiscard]] const QString &path() const { return m_folder.path(); }
    [[nodiscard]] QString at(const QString &relative) const { return m_folder.filePath(relative); }

    // Creates missing parents too, and returns the absolute path, the form in which the scan
    // reports its results.
    QString folder(const QString &relative) const
    {
        QDir().mkpath(at(relative));
        return at(relative);
    }
    QString repository(const QString &relative) const
    {
        const QString where = folder(relative);
        runGit(where, {QStringLiteral("init"), QStringLiteral("-q")});
        return where;
    }
    // Does not create parents, so the containing folder must exist already.
    void file(const QString &relative) const
    {
        QFile f(at(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The target need not exist, and a relative one is resolved from the folder that holds the
    // link, not from the home.
    void link(const QString &target, const QString &relative) const
    {
        ASSERT_TRUE(QFile::link(target, at(relative)));
    }

    [[nodiscard]] LocalRepositoryIndex index(const QStringList &ignore = {}, int maxDepth = 4) const
    {
        return helper::indexLocalRepositories(path(), ignore, maxDepth);
    }

private:
    TemporaryDirectory m_folder;
};

} // namespace

TEST(LocalRepositoryIndexerTest, FindsRepositoriesSortedByFolderNameAndCountsVisits)
{
    FakeHome home;
    // Neither creation order nor path order matches the expected result. Sorting by path would put
    // work/clients/Beta last, and a case-sensitive sort by name would put Beta first.
    const QString gamma = home.repository(QStringLiteral("gamma"));
    const QString beta = home.repository(QStringLiteral("work/clients/Beta"));
    const QString alpha = home.repository(QStringLiteral("alpha"));
    home.folder(QStringLiteral("work/empty"));
    home.file(QStringLiteral("notes.txt"));

    const LocalRepositoryIndex index = home.index();
    EXPECT_EQ(index.repositories, (QStringList{alpha, beta, gamma}));
    // home, alpha, gamma, work, work/clients, work/clients/Beta, work/empty
    EXPECT_EQ(index.scannedDirectories, 7);
}

TEST(LocalRepositoryIndexerTest, DepthLimitCountsLevelsBelowHome)
{
    FakeHome home;
    // "four" lies four levels below the home and "five" lies five, so a limit of 4 finds just the
    // first and a limit of 3 finds neither.
    const QString four = home.repository(QStringLiteral("1/2/3/four"));
    home.repository(QStringLiteral("1/2/3/4/five"));

    EXPECT_EQ(home.index({}, 4).repositories, QStringList{four});
    EXPECT_TRUE(home.index({}, 3).repositories.isEmpty());

    const LocalRepositoryIndex onlyHome = home.index({}, 0);
    // A limit of 0 still visits the home itself, hence one directory.
    EXPECT_TRUE(onlyHome.repositories.isEmpty());
    EXPECT_EQ(onlyHome.scannedDirectories, 1);
}

TEST(LocalRepositoryIndexerTest, HomeThatIsARepositoryIsTheOnlyResult)
{
    FakeHome home;
    // Made before the home becomes a repository, so there is something to find if the scan wrongly
    // went on below it.
    home.repository(QStringLiteral("inner"));
    runGit(home.path(), {QStringLiteral("init"), QStringLiteral("-q")});

    const LocalRepositoryIndex index = home.index();
    EXPECT_EQ(index.repositories, QStringList{home.path()});
    EXPECT_EQ(index.scannedDirectories, 1);
}

TEST(LocalRepositoryIndexerTest, SkipsBuiltInFoldersSkippedNamesAndIgnoredPaths)
{
    FakeHome home;
    const QString kept = home.repository(QStringLiteral("code/kept"));
    // The first entries are skipped by built-in name or for their leading dot. The last two,
    // private and elsewhere, are ordinary folders that only the ignore list below keeps out.
    for (const char *relative : {"Desktop/r", "Documents/r", "Downloads/r", "Library/r", "Movies/r", "Music/r",
                                 "Pictures/r", "code/node_modules/r", "code/build/r", "code/.build/r",
                                 "code/DerivedData/r", ".hidden/r", "code/.cache/r", "private/r", "elsewhere/deep/r"})
        home.repository(QString::fromLatin1(relative));
    // Names are compared exactly: these are ordinary folders.
    const QString upperBuild = home.repository(QStringLiteral("code/Build/r2"));
    const QString nodeModulesLike = home.repository(QStringLiteral("code/node_modules2"));

    // Covers three spellings: a "~" path, one with a trailing slash, and an absolute path to a
    // folder that does not exist, which must do no harm. The repository two levels below elsewhere
    // shows that ignoring a folder prunes its whole subtree.
    const LocalRepositoryIndex index =
        home.index({QStringLiteral("~/private"), QStringLiteral("~/elsewhere/"), home.at(QStringLiteral("missing"))});
    EXPECT_EQ(index.repositories, (QStringList{kept, nodeModulesLike, upperBuild}));

    // Ignoring the home folder itself leaves nothing, not even a visit.
    for (const QString &ignore : {QStringLiteral("~"), home.path()}) {
        const LocalRepositoryIndex none = home.index({ignore});
        EXPECT_TRUE(none.repositories.isEmpty()) << ignore.toStdString();
        // Unlike a depth limit of 0, which counts the home once, ignoring it stops the scan before
        // the first visit.
        EXPECT_EQ(none.scannedDirectories, 0) << ignore.toStdString();
    }
}

TEST(LocalRepositoryIndexerTest, WorktreesCountAndNestedRepositoriesDoNot)
{
    FakeHome home;
    const QString main = home.repository(QStringLiteral("main"));
    // The new worktree's branch needs a commit to start from; an empty one is enough.
    runGit(main, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                  QStringLiteral("first")});
    runGit(main, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                  QStringLiteral("side"), home.at(QStringLiteral("trees/side"))});
    // A linked worktree has a .git file where a normal repository has a folder, so a scan that
    // looked only for folders would miss it.
    ASSERT_TRUE(QFileInfo(home.at(QStringLiteral("trees/side/.git"))).isFile());
    // Stays out of the result because the walk does not go below a repository it has found.
    home.repository(QStringLiteral("main/vendor/nested"));

    EXPECT_EQ(home.index().repositories, (QStringList{main, home.at(QStringLiteral("trees/side"))}));
}

TEST(LocalRepositoryIndexerTest, NeverFollowsSymbolicLinks)
{
    FakeHome home;
    TemporaryDirectory outside;
    runGit(outside.path(), {QStringLiteral("init"), QStringLiteral("-q")});
    home.link(outside.path(), QStringLiteral("linked-repo"));
    const QString real = home.repository(QStringLiteral("a/real"));
    // Loops back to the home folder and to a parent: walking them would never end within the depth.
    home.link(home.path(), QStringLiteral("loop"));
    // Resolved from inside "a", this points back to the home.
    home.link(QStringLiteral(".."), QStringLiteral("a/up"));
    home.link(home.at(QStringLiteral("gone")), QStringLiteral("dangling"));

    // The generous depth leaves room for the loops to show up as extra visits if a link were
    // followed.
    const LocalRepositoryIndex index = home.index({}, 20);
    EXPECT_EQ(index.repositories, QStringList{real});
    EXPECT_EQ(index.scannedDirectories, 3); // home, a, a/real
}

TEST(LocalRepositoryIndexerTest, UnreadableFolderIsCountedButNotListed)
{
    // Permission bits do not stop root from reading, so the locked folder would be listed and the
    // test would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    FakeHome home;
    home.repository(QStringLiteral("locked/r"));
    const QString locked = home.at(QStringLiteral("locked"));
    // Without the read bit the folder cannot be listed, and without the execute bit nothing inside
    // it can be reached.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    const LocalRepositoryIndex index = home.index();
    // Restored right after the scan, before the checks, so that the temporary folder can be
    // removed whatever they find.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(index.repositories.isEmpty());
    // The home and the locked folder; the repository inside it is never reached.
    EXPECT_EQ(index.scannedDirectories, 2);
}

TEST(LocalRepositoryIndexerTest, CancelledScanStopsAtOnce)
{
    FakeHome home;
    home.repository(QStringLiteral("r"));
    CancellationSource source;
    // Cancelled before the scan begins, so the result must equal a default index, without even the
    // home counted.
    source.cancel();
    EXPECT_EQ(helper::indexLocalRepositories(home.path(), {}, 4, source.token()), LocalRepositoryIndex{});
}

TEST(LocalRepositoryIndexerTest, DefaultRootIsTheUsersHomeFolder)
{
    // The tests' isolated HOME: ignoring "~" leaves it out entirely.
    EXPECT_EQ(helper::indexLocalRepositories({QStringLiteral("~")}, 4), LocalRepositoryIndex{});
    EXPECT_EQ(helper::indexLocalRepositories({}, 0).scannedDirectories, 1);
    // Leaving out the root has to mean the same as passing QDir::homePath().
    EXPECT_EQ(helper::indexLocalRepositories({}, 4), helper::indexLocalRepositories(QDir::homePath(), {}, 4));
}
