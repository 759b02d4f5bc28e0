/*
 * Exercises the repository service against real git repositories in temporary folders: opening,
 * creating, cloning, summarising, checking paths, optimising and closing. A ServiceHarness
 * supplies the runner and the services, a TestRepository holds the arranged state, and the
 * assertions compare what the service reports with what git or the file system shows. The filter
 * helpers define a driver only after its file is committed, so arranging a case leaves no marker
 * and a later one can be put down to the call under test. Services of one repository share a
 * coordinator, which the open and close tests reach through coordinatorOf.
 */
#include "ServiceTestSupport.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitTranscript.h"
#include "Platform/FilePaths.h"
#include "Support/MarkerPrograms.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Passes when validatedWorktreePath throws a GitError of kind operationFailed whose description is
// exactly `message` with the path put in for %1, so a changed wording fails too. An exception of
// another type is not caught here and fails the calling test.
void expectRefusal(const GitRepositoryService &service, const QString &path, const QString &message)
{
    try {
        (void)service.validatedWorktreePath(path);
        // Reached only when nothing was thrown. ADD_FAILURE records that without returning, so a
        // caller that loops over paths still checks the rest.
        ADD_FAILURE() << "accepted " << path.toStdString();
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
        EXPECT_EQ(error.errorDescription(), message.arg(path)) << path.toStdString();
    }
}

// Leaves the file's content as committed but its time changed, so status reads it through its filter.
void touchLater(const QString &path)
{
    QFile file(path);
    // setFileTime needs an open file, and WriteOnly would truncate it; ReadWrite keeps the
    // committed bytes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // An hour ahead cannot match the time that the index recorded at the add, so git cannot call
    // the file unchanged from its stat data alone.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
}

// A committed "a.txt" that `driver` filters, the driver defined only afterwards as `key` = `program`.
void filteredFile(const QString &worktree, const QString &driver, const QString &variable, const QString &program)
{
    // Both files go into one commit. For the driver evil the attribute line reads "*.txt
    // filter=evil", and as long as no such driver is configured git stores a.txt as it is.
    for (const auto &[name, content] : {std::pair{".gitattributes", "*.txt filter=" + driver.toUtf8() + "\n"},
                                        std::pair{"a.txt", QByteArray("a\n")}}) {
        QFile file(worktree + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    runGit(worktree, {QStringLiteral("add"), QStringLiteral("--all")});
    runGit(worktree,
           {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("filtered")});
    // Were the key set before the add, git would run the program while storing a.txt and the
    // marker would exist too early. With evil and clean the key is filter.evil.clean.
    runGit(worktree, {QStringLiteral("config"), QStringLiteral("filter.") + driver + u'.' + variable, program});
    // For a required filter git treats a failure as an error; otherwise it would go on with the
    // unfiltered content.
    runGit(worktree, {QStringLiteral("config"), QStringLiteral("filter.") + driver + QStringLiteral(".required"),
                      QStringLiteral("true")});
    // Comes last because the add above is what records the file's time in the index.
    touchLater(worktree + QStringLiteral("/a.txt"));
}

// Arranges a file filtered by `driver`, whose `variable` runs the marker program of that name.
std::function<QString(TestRepository &, const MarkerPrograms &)> filteringWith(const char *driver, const char *variable)
{
    // The two names are captured as pointers, so they must outlive the returned function; the
    // string literals in the case table do. `variable` serves both as the config variable and as
    // the name of the marker program.
    return [driver, variable](TestRepository &r, const MarkerPrograms &p) {
        filteredFile(r.path(), QString::fromLatin1(driver), QString::fromLatin1(variable),
                     p.program(QString::fromLatin1(variable)));
        return QString();
    };
}

} // namespace

// Opens one repository from a file inside it, from its root and from a linked worktree, then
// separates what the three services share from what each has for itself.
TEST(GitRepositoryServiceTest, OpenSharesOneCoordinatorPerCommonGitDirectory)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("src/main.c"), "int x;\n", QStringLiteral("first"));
    TestRepository linked = repository.addWorktree(QStringLiteral("feature"));

    const auto fromFile = harness.open(repository.filePath(QStringLiteral("src/main.c")));
    const auto again = harness.open(repository.path());
    const auto worktree = harness.open(linked.path());
    EXPECT_EQ(fromFile->context().worktreeRoot, repository.path());
    EXPECT_EQ(coordinatorOf(*fromFile), coordinatorOf(*again));
    // The linked worktree has a root of its own but the same common git directory, and that
    // directory decides which coordinator is used.
    EXPECT_EQ(coordinatorOf(*fromFile), coordinatorOf(*worktree));
    EXPECT_TRUE(worktree->context().isLinkedWorktree);
    // Everything else is the window's own.
    const auto undoEngineOf = [](const GitRepositoryService &service) {
        return RepositoryServiceInspector::core(service).undoEngine;
    };
    EXPECT_NE(undoEngineOf(*fromFile), undoEngineOf(*again));
    // Addresses are compared because two fresh caches could well be equal in content.
    EXPECT_NE(&fromFile->revListCountCache(), &again->revListCountCache());
    EXPECT_EQ(fromFile->revListCountCache().capacity(), 256);
    // 256 × 1024 × 1024 bytes.
    EXPECT_EQ(undoEngineOf(*fromFile)->maxSnapshotFileBytes(), 268'435'456);
    EXPECT_EQ(undoEngineOf(*fromFile)->recoveryBaseDirectory(),
              harness.folder().filePath(QStringLiteral("recoveries")));
    EXPECT_EQ(fromFile->statusGeneration().nextGeneration(), 1u);

    TemporaryDirectory plain;
    try {
        (void)harness.open(plain.path());
        ADD_FAILURE() << "opened a folder that is no repository";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::invalidRepository);
    }
}

TEST(GitRepositoryServiceTest, InitAndCloneCreateMissingFolders)
{
    ServiceHarness harness;
    TemporaryDirectory folder;
    // The path comes back cleaned: "a/./b/../c/repo" loses the "." and the "b/..", which leaves
    // "a/c/repo".
    const QString created = GitRepositoryService::initRepository(folder.filePath(QStringLiteral("a/./b/../c/repo")),
                                                                 QStringLiteral("trunk"), *harness.runner());
    EXPECT_EQ(created, folder.filePath(QStringLiteral("a/c/repo")));
    EXPECT_EQ(runGit(created, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")}).trimmed(),
              QByteArray("refs/heads/trunk"));
    // An existing folder is fine.
    EXPECT_EQ(GitRepositoryService::initRepository(created, QStringLiteral("trunk"), *harness.runner()), created);

    ClonedRepository cloned(*harness.runner());
    EXPECT_EQ(cloned.clone, cloned.folder.filePath(QStringLiteral("nested/deeper/clone")));
    EXPECT_TRUE(QFileInfo(cloned.clone + QStringLiteral("/a.txt")).isFile());

    const QString withProgress = GitRepositoryService::clone(cloned.bare.path(), folder.filePath(QStringLiteral("p")),
                                                             *harness.runner(), {}, [](const QString &) {});
    // Only the last transcript entry is compared, so no other git command may run between the
    // clone and this snapshot.
    const std::vector<GitTranscriptEntry> entries = harness.runner()->transcript()->snapshot();
    // The order of the arguments matters: -c has to stand before the subcommand, and "--" ends the
    // options so that a source or target that begins with a dash is not read as one.
    EXPECT_EQ(entries.back().arguments,
              (QStringList{QStringLiteral("-c"), QStringLiteral("protocol.ext.allow=never"), QStringLiteral("clone"),
                           QStringLiteral("--progress"), QStringLiteral("--"), cloned.bare.path(), withProgress}));

    try {
        (void)GitRepositoryService::clone(folder.filePath(QStringLiteral("no-such-remote")),
                                          folder.filePath(QStringLiteral("x/y")), *harness.runner());
        ADD_FAILURE() << "cloned a missing remote";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::commandFailed);
    }
}

TEST(GitRepositoryServiceTest, QuickSummaryOfEachKindOfRepository)
{
    ServiceHarness harness;
    const GitRunner &runner = *harness.runner();
    TemporaryDirectory plain;
    // A missing folder and a folder without a repository both give an empty optional; neither
    // throws.
    EXPECT_FALSE(GitRepositoryService::quickSummary(plain.filePath(QStringLiteral("gone")), runner));
    EXPECT_FALSE(GitRepositoryService::quickSummary(plain.path(), runner));

    TestRepository unborn = TestRepository::init();
    unborn.writeFile(QStringLiteral("new/one.txt"), "1\n");
    unborn.writeFile(QStringLiteral("new/two.txt"), "2\n");
    // HEAD names a branch that has no commit yet. That still gives a summary, with the branch's
    // name and a count of 0.
    const auto empty = GitRepositoryService::quickSummary(unborn.path(), runner);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->branchName, unborn.currentBranch());
    EXPECT_EQ(empty->commitCount, 0);
    EXPECT_EQ(empty->dirtyCount, 1); // the untracked folder is one entry
    EXPECT_EQ(empty->path, unborn.path());

    ClonedRepository cloned(runner);
    runGit(cloned.clone, {QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("a.txt")});
    const auto tracking = GitRepositoryService::quickSummary(cloned.clone, runner);
    ASSERT_TRUE(tracking);
    // The initialiser is positional, so reordering fields of the same type in RepoSummaryStatus
    // would still compile but change what these numbers check.
    EXPECT_EQ(*tracking, (RepoSummaryStatus{cloned.clone, cloned.branch, 1, 1, 1, 2}));

    runGit(cloned.clone, {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
    const auto detached = GitRepositoryService::quickSummary(cloned.clone, runner);
    ASSERT_TRUE(detached);
    // A detached HEAD follows no upstream, so there is nothing to be ahead of, and a fixed word
    // takes the place of the branch name.
    EXPECT_EQ(detached->branchName, QStringLiteral("DETACHED"));
    EXPECT_EQ(detached->aheadCount, 0);
}

// The home list reads bookmarks before anyone trusted them, and the worktrees section each linked
// worktree: git starts nothing the repository names, while a plain run of git in the same folder
// shows that each planted program is live.
TEST(GitRepositoryServiceTest, QuickSummaryStartsNothingTheRepositoryNames)
{
    // One way for a repository to name a program that git would start, together with a git command
    // that does start it.
    struct HostileCase {
        const char *name;
        // Returns the folder to summarise when it is not the repository's own.
        std::function<QString(TestRepository &, const MarkerPrograms &)> arrange;
        // Stands before `summarised` in the aggregate, so a row that sets the latter has to spell
        // out the trigger too, even when it is the default.
        QStringList trigger{QStringLiteral("status")};
        bool summarised = true; // a status that cannot read an object has none
    };
    // The "=" row differs because `git -c` splits its argument at the first "=":
    // "filter.ev=il.clean=" would set filter.ev and leave that driver's own key alone.
    const QList<HostileCase> cases{
        {"clean filter", filteringWith("evil", "clean")},
        {"filter process", filteringWith("evil", "process")},
        {"filter whose name holds =", filteringWith("ev=il", "clean")},
        {"file-system monitor",
         [](TestRepository &r, const MarkerPrograms &p) {
             r.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), p.program(QStringLiteral("watch"))});
             return QString();
         }},
        {"clean filter of a nested repository",
         [](TestRepository &r, const MarkerPrograms &p) {
             // The filter is configured in the inner repository only. The outer one holds it as a
             // gitlink, so a status there reaches the program by looking for changes inside the
             // nested worktree.
             const QString inner = r.filePath(QStringLiteral("inner"));
             runGit(r.path(), {QStringLiteral("init"), QStringLiteral("--quiet"), inner});
             filteredFile(inner, QStringLiteral("evil"), QStringLiteral("clean"), p.program(QStringLiteral("clean")));
             r.git({QStringLiteral("-c"), QStringLiteral("advice.addEmbeddedRepo=false"), QStringLiteral("add"),
                    QStringLiteral("inner")});
             r.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                    QStringLiteral("gitlink")});
             return QString();
         }},
        {"upload-pack of a partial clone's promisor remote",
         [](TestRepository &r, const MarkerPrograms &p) {
             // With the blob missing, git would fetch it from the promisor remote, and that fetch
             // starts the program set as remote.origin.uploadpack. A status that may not fetch
             // cannot read the blob, hence no summary for this row.
             makePartialCloneMissingABlob(r.path());
             r.git({QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"),
                    p.program(QStringLiteral("upload"))});
             return QString();
         },
         {QStringLiteral("status")}, false},
        {"upload-pack in a linked worktree's config.worktree",
         [](TestRepository &r, const MarkerPrograms &p) {
             // The setting belongs to this worktree alone, so its path is returned and both the
             // summary and the trigger run there.
             const QString worktree = p.folder() + QStringLiteral("/side");
             linkedWorktreeSetting(r, worktree, QStringLiteral("remote.origin.uploadpack"),
                                   p.program(QStringLiteral("upload")));
             makePartialCloneMissingABlob(worktree);
             return worktree;
         },
         {QStringLiteral("status")}, false},
    };
    ServiceHarness harness;
    for (const HostileCase &hostile : cases) {
        SCOPED_TRACE(hostile.name);
        TestRepository repository = TestRepository::init();
        repository.commitFile(QStringLiteral("b.md"), "b\n", QStringLiteral("first"));
        // New for each case, so a marker left by an earlier one cannot count here.
        const MarkerPrograms programs;
        QString folder = hostile.arrange(repository, programs);
        if (folder.isEmpty())
            folder = repository.path();

        // The summary has to run before the trigger: once the trigger has left its marker, ran()
        // says nothing about the summary any more.
        EXPECT_EQ(GitRepositoryService::quickSummary(folder, *harness.runner()).has_value(), hostile.summarised);
        EXPECT_FALSE(programs.ran());

        (void)runGitAllowingFailure(folder, hostile.trigger);
        EXPECT_TRUE(programs.ran()) << "the planted program is not live";
    }
}

// An include naming a FIFO holds every git run there; the summary gives up after the short limit.
TEST(GitRepositoryServiceTest, QuickSummaryOfARepositoryHeldByAFifoEnds)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("b.md"), "b\n", QStringLiteral("first"));
    // Opening a FIFO for reading blocks until something opens it for writing, which nothing here
    // does.
    makeFifo(repository.gitDir() + QStringLiteral("/pipe"));
    // A relative include is resolved against the config file that names it, so "pipe" is the FIFO
    // in the git directory. This must be the last git command of the arrangement, since a later
    // one would block as well.
    repository.git({QStringLiteral("config"), QStringLiteral("include.path"), QStringLiteral("pipe")});
    EXPECT_FALSE(GitRepositoryService::quickSummary(repository.path(), *harness.runner()));
}

TEST(GitRepositoryServiceTest, ValidatedWorktreePathStaysInsideTheWorktree)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("dir/a.txt"), "a\n", QStringLiteral("first"));
    TemporaryDirectory outside;
    // The temporary QFile is destroyed, and so closed, at the end of the statement; an empty file
    // is enough.
    QFile(outside.filePath(QStringLiteral("secret.txt"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside.path(), repository.filePath(QStringLiteral("out"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), repository.filePath(QStringLiteral("link.txt"))));
    const auto service = harness.open(repository.path());
    // Accepted paths are returned under the canonical root, which can differ from
    // repository.path() when the temporary folder is itself reached through a link.
    const QString root = QFileInfo(repository.path()).canonicalFilePath();

    const QString outsideMessage = QStringLiteral("Refusing path outside repository worktree: '%1'.");
    // The root itself is refused as well: "." and "dir/.." both come down to it. In "dir/../../x"
    // the first ".." cancels dir and the second climbs out.
    for (const QString &path : {QString(), QStringLiteral("/etc/passwd"), QStringLiteral("../x"),
                                QStringLiteral("dir/../../x"), QStringLiteral("."), QStringLiteral("dir/..")})
        expectRefusal(*service, path, outsideMessage);
    // By its text this path lies inside the worktree; only following the link "out" shows that it
    // leaves, which is why it has a message of its own.
    expectRefusal(*service, QStringLiteral("out/secret.txt"),
                  QStringLiteral("Refusing symlink-escaped path outside repository worktree: '%1'."));

    // Cleans to other/new.txt, which is inside. Neither the folder nor the file has to exist.
    EXPECT_EQ(service->validatedWorktreePath(QStringLiteral("dir/../other/new.txt")), root + QStringLiteral("/other/new.txt"));
    // A link as the last part of the path is accepted and returned unresolved, although its target
    // is outside: the path means the link itself, which is also what git tracks.
    EXPECT_EQ(service->validatedWorktreePath(QStringLiteral("link.txt")), root + QStringLiteral("/link.txt"));
    EXPECT_EQ(service->validatedWorktreePath(QStringLiteral("dir/not/yet/there")), root + QStringLiteral("/dir/not/yet/there"));
}

TEST(GitRepositoryServiceTest, OptimizeTurnsOnTheUntrackedCacheButNoMonitorOnLinux)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    service->optimizeRepoForSpeed();
    EXPECT_EQ(repository.gitText({QStringLiteral("config"), QStringLiteral("core.untrackedCache")}), QStringLiteral("true"));
    // `git config` exits non-zero for a key that is not set.
    EXPECT_NE(repository.gitAllowingFailure({QStringLiteral("config"), QStringLiteral("core.fsmonitor")}).exitCode, 0);
    // Git keeps the commit graph either in one file or in a folder of split graphs, and both forms
    // count.
    EXPECT_TRUE(QFileInfo::exists(repository.gitDir() + QStringLiteral("/objects/info/commit-graph")) ||
                QFileInfo::exists(repository.gitDir() + QStringLiteral("/objects/info/commit-graphs")));
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());
}

TEST(GitRepositoryServiceTest, CloseStopsTheSharedReaderAndCanBeRepeated)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto service = harness.open(repository.path());
    service->close(); // no reader yet: nothing to do
    // This first read is what starts the worker process whose identifier is checked next.
    ASSERT_TRUE(coordinatorOf(*service)->readObject(QStringLiteral("HEAD")));
    EXPECT_TRUE(coordinatorOf(*service)->catFileWorkerProcessIdentifier());
    service->close();
    EXPECT_FALSE(coordinatorOf(*service)->catFileWorkerProcessIdentifier());
    // Closing with no worker left must be harmless, and the read after it shows that the
    // coordinator starts a new worker when one is needed again.
    service->close();
    EXPECT_TRUE(coordinatorOf(*service)->readObject(QStringLiteral("HEAD")));
}
