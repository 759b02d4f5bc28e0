/*
 * Compares PathListStaging, which stages, unstages, untracks and checks out lists of paths, with
 * git's own commands. The list comparisons copy a prepared repository twice, run the git command
 * in one copy and the PathListStaging call in the other, then hold exit code, index and status
 * against each other, and for some operations the file bytes too. Expected results therefore come
 * from the git that runs the tests, not from values written here. Two further tests go through the
 * staging service and read the logged git arguments to see that long lists take the index commands
 * and short ones do not.
 */
#include "ServiceTestSupport.h"

#include "Git/RepositoryContext.h"
#include "Platform/PathBytes.h"
#include "Repository/PathListStaging.h"
#include "Repository/PathListsAndFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The byte \xff never occurs in valid UTF-8, so this name survives only where paths are handled as
// bytes or decoded without loss.
const QByteArray strayName("bad\xff name.txt");

// The repository both sides of the comparison stage in, each in a copy of it: a commit of every kind
// of file, then every kind of change.
struct Fixture {
    TestRepository repository = TestRepository::init();

    // `before` runs on the committed base, before the changes.
    Fixture(const TestRepository &library, const std::function<void(TestRepository &)> &before)
    {
        TestRepository &repo = repository;
        repo.writeFile(QStringLiteral(".gitignore"), "*.log\nbuild/\n");
        for (const char *name : {"tracked.txt", "renamed-from.txt", "deleted.txt", "deleted-dir/a.txt",
                                 "deleted-dir/b.txt", "tool.sh", "typechange", "folder/one.txt"})
            repo.writeFile(QString::fromUtf8(name), QByteArray(name) + " base\n");
        repo.writeFile(QStringLiteral("kept.log"), "tracked though ignored\n");
        // "kept.log" matches *.log, so a plain add would refuse it. Once it is tracked, the ignore
        // rules no longer apply to it, and its later change counts like that of other files.
        repo.git({QStringLiteral("add"), QStringLiteral("-f"), QStringLiteral("kept.log")});
        repo.commitAll(QStringLiteral("base"));
        repo.addSubmodule(library, QStringLiteral("sub"));
        if (before)
            before(repo);

        // Nothing from here on is added to the index, so these paths differ between index and
        // worktree until a test stages them.
        repo.writeFile(QStringLiteral("tracked.txt"), "changed\n");
        // A rename in the file system, not by git: the index still has the old name, and the new
        // one is untracked.
        QFile::rename(repo.filePath(QStringLiteral("renamed-from.txt")), repo.filePath(QStringLiteral("renamed-to.txt")));
        repo.removeFile(QStringLiteral("deleted.txt"));
        QDir(repo.filePath(QStringLiteral("deleted-dir"))).removeRecursively();
        // Adds the owner's executable bit to the permissions already there. The content stays, so
        // the only difference is the mode, 100755 in place of 100644.
        QFile::setPermissions(repo.filePath(QStringLiteral("tool.sh")),
                              QFile::permissions(repo.filePath(QStringLiteral("tool.sh"))) | QFile::ExeOwner);
        // The file has to go first, because a folder cannot be made under a name that a file
        // holds.
        repo.removeFile(QStringLiteral("typechange"));
        repo.writeFile(QStringLiteral("typechange/inner.txt"), "now a folder\n");
        repo.writeFile(QStringLiteral("kept.log"), "changed\n");
        // Taken as patterns, the names with *, ? and [ ] could match other files; the line break
        // would cut a list separated by lines in two; debug.log and build/out.txt fall under the
        // .gitignore written above.
        for (const char *name : {"new.txt", "star*.txt", "what?.txt", "[br].txt", "line\nbreak.txt", "with space.txt",
                                 "debug.log", "build/out.txt", "newdir/x.txt", "newdir/y.txt"})
            repo.writeFile(QString::fromUtf8(name), QByteArray(name) + "\n");
        // Goes through POSIX open with the raw bytes, since a name that is not valid UTF-8 might
        // not pass through a QString unchanged.
        const QByteArray stray = QFile::encodeName(repo.path()) + '/' + strayName;
        const int fd = ::open(stray.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(::write(fd, "stray\n", 6), 6);
        ::close(fd);
        // Both link targets are relative, so in a copy of the folder the links point into the copy
        // and not back at this fixture.
        QFile::link(QStringLiteral("tracked.txt"), repo.filePath(QStringLiteral("link")));
        QFile::link(QStringLiteral("folder"), repo.filePath(QStringLiteral("linkdir")));
        // The submodule moves to its source's first commit.
        runGit(repo.filePath(QStringLiteral("sub")), {QStringLiteral("checkout"), QStringLiteral("--quiet"),
                                                      QStringLiteral("HEAD~1")});
    }
};

// What a command leaves behind, in a form that two runs can be compared by.
struct Outcome {
    int exitCode = 0;
    // The output of `ls-files -s -z`: mode, object id, stage number and path of each entry, so
    // differing content or leftover conflict stages show as well as differing names.
    std::string index;
    std::string status;
    std::string error; // what git said, where it failed

    // Compares member by member, so a field added to the struct takes part without further code.
    bool operator==(const Outcome &) const = default;
};

Outcome outcomeOf(const QString &repository, int exitCode, const QString &error = {})
{
    // --untracked-files=all lists each file of an untracked folder; by default git would print
    // only "newdir/", whatever is in it. The error text is kept only for a non-zero exit, so a
    // warning that one side prints while succeeding makes no difference.
    return Outcome{exitCode,
                   runGit(repository, {QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("-z")}).toStdString(),
                   runGit(repository, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
                                       QStringLiteral("--untracked-files=all")})
                       .toStdString(),
                   exitCode == 0 ? std::string() : error.toStdString()};
}

// A copy of the fixture's folder, a repository of its own (the submodule's links are relative).
QString copyOf(const TestRepository &repository, const TemporaryDirectory &folder, const QString &name)
{
    const QString copy = folder.filePath(name);
    // copy_symlinks keeps links as links. Without it they would be followed, and "linkdir" would
    // arrive in the copy as a real folder.
    std::filesystem::copy(QFile::encodeName(repository.path()).toStdString(), QFile::encodeName(copy).toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    return copy;
}

// GoogleTest uses this to print both sides of a failed comparison. The NUL bytes that -z puts
// after each entry are shown as "|" to keep the report readable.
std::ostream &operator<<(std::ostream &stream, const Outcome &outcome)
{
    std::string index = outcome.index;
    std::string status = outcome.status;
    std::replace(index.begin(), index.end(), '\0', '|');
    std::replace(status.begin(), status.end(), '\0', '|');
    return stream << "exit " << outcome.exitCode << "\nindex: " << index << "\nstatus: " << status
                  << "\nerror: " << outcome.error;
}

// The repository the fixtures take in as their submodule: lib.c in two commits.
TestRepository submoduleLibrary()
{
    TestRepository library = TestRepository::init();
    library.commitFile(QStringLiteral("lib.c"), "int one;\n", QStringLiteral("one"));
    // The fixture checks out HEAD~1 in the submodule, which needs this second commit to exist.
    library.commitFile(QStringLiteral("lib.c"), "int two;\n", QStringLiteral("two"));
    return library;
}

// One list of paths to stage, and what has to be arranged for it beyond the usual fixture.
struct Case {
    const char *name;
    QStringList paths;
    // Left empty when the case can use the shared fixture. When set, a fixture is built for this
    // case alone and the function runs on its base.
    std::function<void(TestRepository &)> before;
};

} // namespace

TEST(PathListStagingTest, StagesWhatGitAddStagesForTheSameList)
{
    ServiceHarness harness;
    const GitRunner &runner = *harness.runner();
    TestRepository library = submoduleLibrary();

    // Read as plain UTF-8, \xff would turn into a replacement character and the path would no
    // longer name the file.
    const QString stray = decodePathBytes(strayName);
    // Several rows are lists that git refuses in whole or in part. There both sides must fail with
    // the same exit code and message and leave the same index behind.
    const std::vector<Case> cases = {
        {"every kind of change, file by file",
         {QStringLiteral("tracked.txt"), QStringLiteral("renamed-from.txt"), QStringLiteral("renamed-to.txt"),
          QStringLiteral("deleted.txt"), QStringLiteral("deleted-dir/a.txt"), QStringLiteral("deleted-dir/b.txt"),
          QStringLiteral("tool.sh"), QStringLiteral("typechange"), QStringLiteral("typechange/inner.txt"),
          QStringLiteral("kept.log"), QStringLiteral("new.txt"), QStringLiteral("star*.txt"), QStringLiteral("what?.txt"),
          QStringLiteral("[br].txt"), QStringLiteral("line\nbreak.txt"), QStringLiteral("with space.txt"), stray,
          QStringLiteral("link"), QStringLiteral("linkdir"), QStringLiteral("sub"), QStringLiteral("newdir/x.txt")},
         {}},
        // A file given alone where the index holds a file of that folder's name replaces it.
        {"a file where a file of the folder's name was", {QStringLiteral("typechange/inner.txt")}, {}},
        {"folders, present and deleted", {QStringLiteral("newdir"), QStringLiteral("deleted-dir"), QStringLiteral("typechange"),
                                          QStringLiteral("folder/"), QStringLiteral(".")},
         {}},
        // add stages the rest and refuses the ignored ones with exit 1.
        {"ignored paths given explicitly",
         {QStringLiteral("debug.log"), QStringLiteral("build/out.txt"), QStringLiteral("new.txt"),
          QStringLiteral("tracked.txt"), QStringLiteral("deleted.txt")},
         {}},
        {"a path that names nothing", {QStringLiteral("tracked.txt"), QStringLiteral("nothing-here.txt")}, {}},
        {"a path beyond a symbolic link", {QStringLiteral("new.txt"), QStringLiteral("linkdir/one.txt")}, {}},
        {"a path inside a submodule", {QStringLiteral("new.txt"), QStringLiteral("sub/lib.c")}, {}},
        {"paths that are not plain", {QStringLiteral("./new.txt"), QStringLiteral("newdir/../tracked.txt"),
                                      QStringLiteral("what?.txt")},
         {}},
        {"a nested repository and a file inside it",
         {QStringLiteral("nested/inner.txt"), QStringLiteral("new.txt")},
         [](TestRepository &repo) {
             repo.writeFile(QStringLiteral("nested/inner.txt"), "inner\n");
             // The nested repository gets no commit, so it has no HEAD that a gitlink could
             // record.
             runGit(repo.filePath(QStringLiteral("nested")), {QStringLiteral("init"), QStringLiteral("--quiet")});
         }},
        // Neither trusts the executable bit then, and both store the line ends converted.
        {"settings that shape what is stored",
         {QStringLiteral("tool.sh"), QStringLiteral("crlf.txt"), QStringLiteral("tracked.txt")},
         [](TestRepository &repo) {
             repo.git({QStringLiteral("config"), QStringLiteral("core.fileMode"), QStringLiteral("false")});
             repo.git({QStringLiteral("config"), QStringLiteral("core.autocrlf"), QStringLiteral("input")});
             // With core.autocrlf=input the stored blob is "one\ntwo\n", while the file on disk
             // keeps its \r\n.
             repo.writeFile(QStringLiteral("crlf.txt"), "one\r\ntwo\r\n");
         }},
        {"a file staged with intent to add", {QStringLiteral("later.txt"), QStringLiteral("new.txt")},
         [](TestRepository &repo) {
             repo.writeFile(QStringLiteral("later.txt"), "intent\n");
             repo.git({QStringLiteral("add"), QStringLiteral("-N"), QStringLiteral("later.txt")});
             // `add -N` records the name without its content, so the blob to be staged is the text
             // of this second write.
             repo.writeFile(QStringLiteral("later.txt"), "intent, then more\n");
         }},
        {"a conflicted file",
         {QStringLiteral("conflict.txt"), QStringLiteral("new.txt")},
         [](TestRepository &repo) {
             repo.makeMergeConflict(QStringLiteral("conflict.txt"));
             // Rewriting the file does not settle the conflict in the index. Staging the path
             // does, by putting one ordinary entry in place of the conflict's stages.
             repo.writeFile(QStringLiteral("conflict.txt"), "settled by hand\n");
         }},
    };

    // Built once for all cases without `before`. The runs work in copies and leave the fixture as
    // it is, so it can be reused.
    const Fixture common(library, {});
    int number = 0;
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // std::in_place builds the Fixture directly inside the optional from the two arguments, so
        // no repository has to be copied or moved.
        const std::optional<Fixture> own = testCase.before ? std::optional<Fixture>(std::in_place, library, testCase.before)
                                                           : std::nullopt;
        const TemporaryDirectory copies(QStringLiteral("staging-copies"));
        const TestRepository &fixture = own ? own->repository : common.repository;
        const QString today = copyOf(fixture, copies, QStringLiteral("today-%1").arg(number));
        // The number goes up only after the second name is made, so both copies of a case share
        // it, as in today-3 and linear-3.
        const QString linear = copyOf(fixture, copies, QStringLiteral("linear-%1").arg(number++));

        // A refusal by git is a result to compare, hence allowingFailure. The list goes in through
        // standard input, separated by NUL, the one byte besides the slash that a file name cannot
        // hold.
        const GitCommandResult added = runner.run(
            {QStringLiteral("add"), QStringLiteral("--pathspec-from-file=-"), QStringLiteral("--pathspec-file-nul")}, today,
            GitRunOptions::write().allowingFailure().withStdin(PathListsAndFolders::nulSeparatedPaths(testCase.paths)));

        // Stays 0 unless stage throws: a normal return is the counterpart of git's exit 0.
        int exitCode = 0;
        QString message;
        try {
            PathListStaging::stage(runner, RepositoryContext::resolve(linear, runner), testCase.paths);
        } catch (const GitError &error) {
            // An error without a git result has no exit code to compare, so it ends the whole
            // test, including the cases still to come.
            ASSERT_TRUE(error.result()) << error.what();
            exitCode = error.result()->exitCode;
            message = error.result()->stderrString();
        }
        // Where both fail, the messages must agree too, not only the exit codes.
        EXPECT_EQ(outcomeOf(linear, exitCode, message), outcomeOf(today, added.exitCode, added.stderrString()));
    }
}

// A list long enough to be classified in several stretches side by side, each folder's paths spread
// over the list so that every stretch keeps closing folders and asking them again.
TEST(PathListStagingTest, StagesALongListInStretchesAsAddAllDoes)
{
    ServiceHarness harness;
    const GitRunner &runner = *harness.runner();
    TestRepository repo = TestRepository::init();
    // 60 × 40 gives 2400 tracked files. Each is joined by a new one, and with the single ignored
    // path the list comes to 4801 entries.
    constexpr int folders = 60;
    constexpr int perFolder = 40;
    // The folder changes with every step of i, so neighbours in the list lie in different folders:
    // i = 0 gives f0/tracked0.txt, i = 1 gives f1/tracked0.txt and i = 61 gives f1/tracked1.txt.
    const auto pathOf = [](const char *kind, int i) {
        return QStringLiteral("f%1/%2%3.txt").arg(i % folders).arg(QLatin1String(kind)).arg(i / folders);
    };
    repo.writeFile(QStringLiteral(".gitignore"), "*.log\n");
    for (int i = 0; i < folders * perFolder; ++i)
        repo.writeFile(pathOf("tracked", i), "base\n");
    repo.commitAll(QStringLiteral("base"));
    QStringList paths;
    for (int i = 0; i < folders * perFolder; ++i) {
        paths.append(pathOf("tracked", i));
        // Deletes the files for i = 3, 10, 17 and so on. As 60 and 7 have no common factor, every
        // folder gets some deletions among its changes.
        if (i % 7 == 3)
            repo.removeFile(paths.last());
        else
            repo.writeFile(paths.last(), "changed\n");
        paths.append(pathOf("new", i));
        repo.writeFile(paths.last(), "new\n");
    }
    // Given explicitly, an ignored file is refused as add refuses it, and the rest is staged.
    paths.insert(paths.size() / 4, QStringLiteral("f7/debug.log"));
    // The list had 4800 paths at the insertion, so the ignored one sits at index 1200 with most of
    // the list behind it, and those later paths must still be staged.
    repo.writeFile(QStringLiteral("f7/debug.log"), "ignored\n");

    // An empty optional means that nothing was thrown, which the comparison with 1 below also
    // rejects.
    std::optional<int> exitCode;
    try {
        PathListStaging::stageList(runner, RepositoryContext::resolve(repo.path(), runner), paths);
    } catch (const GitError &error) {
        ASSERT_TRUE(error.result()) << error.what();
        exitCode = error.result()->exitCode;
    }
    EXPECT_EQ(exitCode, 1);
    // Has to be taken before read-tree replaces the index. The exit code was checked above, so
    // both outcomes get 0 and only index and status decide.
    const Outcome ours = outcomeOf(repo.path(), 0);
    // Puts the index back to the commit and leaves the worktree alone, so `add -A` starts where
    // stageList did. It passes over the ignored file silently, which stageList must have left out
    // too.
    repo.git({QStringLiteral("read-tree"), QStringLiteral("HEAD")});
    repo.git({QStringLiteral("add"), QStringLiteral("-A")});
    EXPECT_EQ(ours, outcomeOf(repo.path(), 0));
}

TEST(PathListStagingTest, LongListsGoToUpdateIndexAndShortOnesToAdd)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    QStringList paths;
    // Makes exactly shortListLimit paths, and that length already counts as long: the second call
    // below is expected to use update-index.
    for (int i = 0; i < PathListStaging::shortListLimit; ++i) {
        paths.append(QStringLiteral("files/%1.txt").arg(i));
        repository.writeFile(paths.last(), "x\n");
    }
    const auto service = harness.open(repository.path());

    service->staging().stageFiles(paths.first(3));
    // Must be checked before the long list is staged, because the log covers both calls.
    EXPECT_TRUE(loggedArguments(harness, QStringLiteral("update-index")).isEmpty());
    service->staging().stageFiles(paths);
    EXPECT_FALSE(loggedArguments(harness, QStringLiteral("update-index")).isEmpty());
    // The first three paths were staged by both calls. The count shows that each path is in the
    // index once and that none is missing.
    EXPECT_EQ(repository.gitText({QStringLiteral("ls-files")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
              PathListStaging::shortListLimit);
}

namespace {

// The file bytes at the paths, "-" where nothing is.
std::string contentsOf(const QString &repository, const QStringList &paths)
{
    std::string contents;
    for (const QString &path : paths) {
        QFile file(repository + QLatin1Char('/') + path);
        // The markers "=" and ";" keep each path and its bytes apart. A folder cannot be opened as
        // a file, so it reads as "-" like a missing path, and the lists may therefore name
        // folders.
        contents += path.toStdString() + '=' + (file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "-") + ';';
    }
    return contents;
}

// Runs the porcelain command on one copy of `fixture` and `linear` on another, and compares the
// exit, the index, the status and the listed files' bytes.
void expectSameAsPorcelain(const GitRunner &runner, const TestRepository &fixture, const QStringList &porcelain,
                           const std::function<void(const RepositoryContext &, const QStringList &)> &linear,
                           const QStringList &paths, int number)
{
    const TemporaryDirectory copies(QStringLiteral("list-copies"));
    const QString today = copyOf(fixture, copies, QStringLiteral("today-%1").arg(number));
    const QString ours = copyOf(fixture, copies, QStringLiteral("linear-%1").arg(number));
    // `porcelain` holds only the command and its flags; the paths follow through standard input,
    // just as in the staging comparison.
    const GitCommandResult expected = runner.run(
        porcelain + QStringList{QStringLiteral("--pathspec-from-file=-"), QStringLiteral("--pathspec-file-nul")}, today,
        GitRunOptions::write().allowingFailure().withStdin(PathListsAndFolders::nulSeparatedPaths(paths)));
    int exitCode = 0;
    try {
        linear(RepositoryContext::resolve(ours, runner), paths);
    } catch (const GitError &error) {
        // ASSERT returns from this helper and not from the test, so the caller goes on to its next
        // list.
        ASSERT_TRUE(error.result()) << error.what();
        exitCode = error.result()->exitCode;
    }
    // No error text is handed to outcomeOf, so for these commands the exit codes must agree but
    // the wording need not; git's message is printed only to explain a mismatch.
    EXPECT_EQ(outcomeOf(ours, exitCode), outcomeOf(today, expected.exitCode)) << expected.stderrString().toStdString();
    // Index and status alone could miss a file that was rewritten with the wrong text, so the
    // bytes on disk are compared as well.
    EXPECT_EQ(contentsOf(ours, paths), contentsOf(today, paths));
}

} // namespace

TEST(PathListStagingTest, UnstagesAndUntracksAsRestoreAndRmDoForTheSameList)
{
    ServiceHarness harness;
    const GitRunner &runner = *harness.runner();
    TestRepository library = submoduleLibrary();

    // Every kind of change staged, an ignored file given explicitly, an intent to add, and a name
    // that a wildcard would match beside the one with the wildcard.
    Fixture staged(library, {});
    TestRepository &repo = staged.repository;
    repo.writeFile(QStringLiteral("starX.txt"), "matched by the wildcard\n");
    // Stages the fixture's changes, deletions included, while HEAD stays at the base that
    // unstaging has to go back to.
    repo.git({QStringLiteral("add"), QStringLiteral("-A")});
    repo.git({QStringLiteral("add"), QStringLiteral("-f"), QStringLiteral("debug.log")});
    repo.writeFile(QStringLiteral("later.txt"), "intent\n");
    // Comes after `add -A`, which would have stored the file's content and left no intent-to-add
    // entry to test.
    repo.git({QStringLiteral("add"), QStringLiteral("-N"), QStringLiteral("later.txt")});
    const QString stray = decodePathBytes(strayName);

    const QStringList everyFile{
        QStringLiteral("tracked.txt"), QStringLiteral("renamed-from.txt"), QStringLiteral("renamed-to.txt"),
        QStringLiteral("deleted.txt"), QStringLiteral("deleted-dir/a.txt"), QStringLiteral("tool.sh"),
        QStringLiteral("typechange/inner.txt"), QStringLiteral("kept.log"),
        QStringLiteral("new.txt"), QStringLiteral("star*.txt"), QStringLiteral("what?.txt"), QStringLiteral("[br].txt"),
        QStringLiteral("line\nbreak.txt"), QStringLiteral("with space.txt"), stray, QStringLiteral("link"),
        QStringLiteral("linkdir"), QStringLiteral("sub"), QStringLiteral("newdir/x.txt"), QStringLiteral("debug.log"),
        QStringLiteral("later.txt"), QStringLiteral("folder/one.txt")};
    // `git rm` removes nothing when one of its paths matches no index entry, so the full list
    // tests only the refusal. Without the names whose deletion is already staged, the entries
    // really are removed.
    QStringList inIndex = everyFile;
    for (const char *gone : {"renamed-from.txt", "deleted.txt", "deleted-dir/a.txt"})
        inIndex.removeOne(QString::fromUtf8(gone));
    const std::vector<std::pair<const char *, QStringList>> lists = {
        {"every kind of staged change, file by file", everyFile},
        {"every kind of entry the index holds", inIndex},
        // restore puts HEAD's file back over the folder first, and then finds nothing of the second.
        {"a file and the folder that replaced it", {QStringLiteral("typechange"), QStringLiteral("typechange/inner.txt")}},
        {"a wildcard name is only itself", {QStringLiteral("star*.txt"), QStringLiteral("tracked.txt")}},
        {"folders", {QStringLiteral("newdir"), QStringLiteral("deleted-dir"), QStringLiteral("typechange"),
                     QStringLiteral("new.txt")}},
        {"a path that names nothing", {QStringLiteral("tracked.txt"), QStringLiteral("nothing-here.txt")}},
        {"paths that are not plain", {QStringLiteral("./new.txt"), QStringLiteral("newdir/../tracked.txt")}},
    };
    const QStringList restore{QStringLiteral("restore"), QStringLiteral("--staged")};
    // Without -f, `rm --cached` refuses an entry whose staged content differs from both the file
    // and HEAD.
    const QStringList rm{QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-f")};
    int number = 0;
    for (const auto &[name, paths] : lists) {
        SCOPED_TRACE(name);
        {
            // The inner scope ends this trace before the "untrack" one begins, so a failure names
            // one operation and not both.
            SCOPED_TRACE("unstage");
            expectSameAsPorcelain(runner, repo, restore,
                                  [&](const RepositoryContext &context, const QStringList &list) {
                                      PathListStaging::unstage(runner, context, list, true);
                                  },
                                  paths, number++);
        }
        SCOPED_TRACE("untrack");
        expectSameAsPorcelain(runner, repo, rm,
                              [&](const RepositoryContext &context, const QStringList &list) {
                                  PathListStaging::untrack(runner, context, list);
                              },
                              paths, number++);
    }

    // A conflicted file among the list.
    TestRepository conflicted = TestRepository::init();
    conflicted.makeMergeConflict(QStringLiteral("conflict.txt"));
    conflicted.writeFile(QStringLiteral("staged.txt"), "staged\n");
    conflicted.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
    // restore has to put HEAD's single entry in place of the conflict's stages, and rm has to drop
    // them all. The ordinary path beside it shows that the rest of the list is still dealt with.
    const QStringList withConflict{QStringLiteral("conflict.txt"), QStringLiteral("staged.txt")};
    expectSameAsPorcelain(runner, conflicted, restore,
                          [&](const RepositoryContext &context, const QStringList &list) {
                              PathListStaging::unstage(runner, context, list, true);
                          },
                          withConflict, number++);
    expectSameAsPorcelain(runner, conflicted, rm,
                          [&](const RepositoryContext &context, const QStringList &list) {
                              PathListStaging::untrack(runner, context, list);
                          },
                          withConflict, number++);
}

TEST(PathListStagingTest, ChecksOutASideAsCheckoutDoesForTheSameList)
{
    ServiceHarness harness;
    const GitRunner &runner = *harness.runner();
    TestRepository repo = TestRepository::init();
    // Changed differently on the two branches, so the merge leaves each of these conflicted, with
    // a version for either side.
    const QStringList both{QStringLiteral("both.txt"), QStringLiteral("star*.txt"), QStringLiteral("dir/deep.txt"),
                           QStringLiteral("with space.txt")};
    for (const QString &path : both + QStringList{QStringLiteral("starX.txt"), QStringLiteral("gone-theirs.txt"),
                                                  QStringLiteral("gone-ours.txt"), QStringLiteral("clean.txt")})
        repo.writeFile(path, "base\n");
    repo.commitAll(QStringLiteral("base"));
    const QString mainBranch = repo.currentBranch();
    // The branch starts at the base commit, before "ours" is made. Both sides then change the same
    // files from a common ancestor, which is what makes the merge conflict.
    repo.createBranch(QStringLiteral("other"));
    for (const QString &path : both + QStringList{QStringLiteral("starX.txt"), QStringLiteral("gone-ours.txt")})
        repo.writeFile(path, "ours " + path.toUtf8() + '\n');
    // This file is deleted on our side and changed on theirs, and gone-ours.txt the other way
    // round. After the merge the first has no stage 2 entry in the index and the second has no
    // stage 3 entry.
    repo.removeFile(QStringLiteral("gone-theirs.txt"));
    repo.commitAll(QStringLiteral("ours"));
    repo.checkout(QStringLiteral("other"));
    for (const QString &path : both + QStringList{QStringLiteral("starX.txt"), QStringLiteral("gone-theirs.txt")})
        repo.writeFile(path, "theirs " + path.toUtf8() + '\n');
    repo.removeFile(QStringLiteral("gone-ours.txt"));
    repo.commitAll(QStringLiteral("theirs"));
    repo.checkout(mainBranch);
    // The merge must fail, since a completed one would leave no stages to check out.
    ASSERT_NE(repo.gitAllowingFailure({QStringLiteral("merge"), QStringLiteral("other")}).exitCode, 0);
    // The text belongs to neither side, so a file that the checkout did not write can be told from
    // one that it did.
    for (const QString &path : both)
        repo.writeFile(path, "settled by hand\n");
    // Neither branch changed this file, so it has one ordinary index entry and no sides. The edit
    // shows whether the file is overwritten or kept, and that must match git.
    repo.writeFile(QStringLiteral("clean.txt"), "edited\n");

    const std::vector<std::pair<const char *, QStringList>> lists = {
        {"conflicted files", both},
        {"with a path that is not conflicted", both + QStringList{QStringLiteral("clean.txt")}},
        // "theirs" has no version of what theirs deleted, nor "ours" of what ours deleted.
        {"with deletions", both + QStringList{QStringLiteral("gone-theirs.txt"), QStringLiteral("gone-ours.txt")}},
        {"a path that names nothing", {QStringLiteral("both.txt"), QStringLiteral("nothing-here.txt")}},
    };
    int number = 0;
    // Git keeps the versions of a conflicted path as numbered index stages: 1 is the common base,
    // 2 ours and 3 theirs.
    for (const int stage : {2, 3}) {
        for (const auto &[name, paths] : lists) {
            SCOPED_TRACE(std::string(name) + (stage == 2 ? " (ours)" : " (theirs)"));
            // The same stage picks the flag for git's checkout and the argument for checkoutSide,
            // so the two sides cannot drift apart.
            expectSameAsPorcelain(
                runner, repo, {QStringLiteral("checkout"), stage == 2 ? QStringLiteral("--ours") : QStringLiteral("--theirs")},
                [&](const RepositoryContext &context, const QStringList &list) {
                    PathListStaging::checkoutSide(runner, context, list, stage);
                },
                paths, number++);
        }
    }
}

TEST(PathListStagingTest, LongUnstageUntrackAndCheckoutListsGoToTheIndexCommands)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    // Gives the repository a HEAD to unstage against, and leaves one entry in the index that none
    // of the lists below name.
    repository.commitFile(QStringLiteral("keep.txt"), "k\n", QStringLiteral("one"));
    QStringList paths;
    for (int i = 0; i < PathListStaging::shortListLimit; ++i) {
        paths.append(QStringLiteral("files/%1.txt").arg(i));
        repository.writeFile(paths.last(), "x\n");
    }
    const auto service = harness.open(repository.path());
    // Asks git again at each call, so it shows the index as the step just before left it.
    const auto indexSize = [&] {
        return repository.gitText({QStringLiteral("ls-files")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    };

    service->staging().stageFiles(paths);
    service->staging().unstageFiles(paths.first(3));
    // Like the update-index check, this has to come before the long list, whose --index-info would
    // be in the log from then on.
    EXPECT_TRUE(loggedArguments(harness, QStringLiteral("--index-info")).isEmpty());
    // shortListLimit files and keep.txt are staged and three are taken out again: limit + 1 − 3 =
    // limit − 2.
    EXPECT_EQ(indexSize(), PathListStaging::shortListLimit - 2);
    // Brings the three back, so that the long unstage finds every path of its list in the index.
    service->staging().stageFiles(paths);
    service->staging().unstageFiles(paths);
    EXPECT_FALSE(loggedArguments(harness, QStringLiteral("--index-info")).isEmpty());
    // HEAD has never held the listed files, so unstaging removes their entries altogether and only
    // keep.txt is left.
    EXPECT_EQ(indexSize(), 1);

    service->staging().stageFiles(paths);
    // Once HEAD holds the files, untracking them leaves staged deletions and does more than take
    // back an add.
    repository.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("many")});
    ASSERT_TRUE(service->staging().untrackFiles(paths).record);
    EXPECT_FALSE(loggedArguments(harness, QStringLiteral("--force-remove")).isEmpty());
    // Again only keep.txt remains, this time although HEAD still has all the others.
    EXPECT_EQ(indexSize(), 1);
}
