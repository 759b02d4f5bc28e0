/*
 * Builds real merge conflicts and follows them from reading to undo. `conflict` takes the base,
 * our and their change as callbacks, which `write`, `link`, `remove` and `gitlink` return without
 * running them. From there `conflictVersions` reads the stages, `mergeConflictDocument` turns them
 * into hunks, `render` makes bytes from one choice per hunk, and `saveConflictResolution` writes
 * and stages the result. The tests look at content, file modes, index stages and leftover merge
 * folders, the last of these in a runtime folder that the fixture sets through the environment.
 */
#include "Rewrite/ConflictResolution.h"

#include "Platform/AppPaths.h"

#include "RewriteFixture.h"
#include "TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Uses lstat, so a symbolic link reports itself and not its target. The result holds the file type
// as well as the permissions, hence the `07777` masks below; 0 stands for a failed lstat and does
// not pass S_ISREG.
mode_t modeOf(const QString &path)
{
    struct stat attributes {};
    return ::lstat(QFile::encodeName(path).constData(), &attributes) == 0 ? attributes.st_mode : 0;
}

// A missing folder also gives an empty list, so emptiness shows that no merge folder is there now,
// not that one was ever made.
QStringList mergeFoldersLeft()
{
    return QDir(AppPaths::privateTemporaryDirectory()).entryList({QStringLiteral("brindlemoor-merge-*")}, QDir::AllEntries);
}

} // namespace

class ConflictResolutionTest : public RewriteFixture {
protected:
    using Side = std::function<void()>;

    // The merge folders are counted in a private folder of this test's own: tests running beside it
    // make theirs in the user's shared one.
    ConflictResolutionTest() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())); }
    // A variable that was unset reads as a null array, one set to nothing as an empty but non-null
    // one. Going by that difference avoids leaving an empty variable where there was none.
    ~ConflictResolutionTest() override
    {
        if (sharedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", sharedRuntime);
    }
    // Member initialisers run before the constructor's body, so this holds the value from before
    // `qputenv` replaced it.
    const QByteArray sharedRuntime = qgetenv("XDG_RUNTIME_DIR");
    TemporaryDirectory runtime{QStringLiteral("runtime")};

    // Commits `base` (when given), then `theirs` on a side branch and `ours` here, each a change of
    // the working tree, and merges the side branch, which must stop on a conflict.
    void conflict(const Side &base, const Side &ours, const Side &theirs)
    {
        // Read before the switch to `side`, because the way back needs the name. Checking this
        // branch out again also restores the base state, so `ours` starts from the base and not
        // from their changes.
        const QString main = repository.currentBranch();
        if (base)
            base();
        repository.commitAll(QStringLiteral("base"));
        repository.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("side")});
        theirs();
        repository.commitAll(QStringLiteral("theirs"));
        repository.checkout(main);
        ours();
        repository.commitAll(QStringLiteral("ours"));
        // A merge that went through would leave no stages to resolve, so a zero exit code has to
        // fail at this point.
        ASSERT_NE(repository.gitAtNextDate({QStringLiteral("merge"), QStringLiteral("side")}).exitCode, 0);
    }
    // The arguments are captured by value because the lambda runs later. Permissions are set
    // outright, so the umask has no say: 0644, or 0755 with the executable flags added.
    Side write(const QString &path, const QByteArray &content, bool executable = false)
    {
        return [this, path, content, executable] {
            repository.writeFile(path, content);
            QFile::setPermissions(repository.filePath(path),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther |
                                      (executable ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                                  : QFileDevice::Permissions()));
        };
    }
    // The old entry goes first, since `QFile::link` does not replace an existing file. The target
    // is only text here and need not exist.
    Side link(const QString &path, const QString &target)
    {
        return [this, path, target] {
            QFile::remove(repository.filePath(path));
            ASSERT_TRUE(QFile::link(target, repository.filePath(path)));
        };
    }
    Side remove(const QString &path)
    {
        return [this, path] { repository.git({QStringLiteral("rm"), QStringLiteral("-q"), path}); };
    }
    // `digit` must be a hexadecimal digit: repeated 40 times it forms the object id. Git does not
    // require the commit behind a 160000 entry to exist, so made-up ids are enough for a conflict.
    Side gitlink(const QString &path, char digit)
    {
        return [this, path, digit] {
            // An empty folder is an unpopulated submodule: "add -A" leaves the entry alone.
            QDir().mkpath(repository.filePath(path));
            repository.git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                            QStringLiteral("160000,") + QString(40, QLatin1Char(digit)) + QLatin1Char(',') + path});
        };
    }
    // Gives one line per stage with mode, object id, stage and path, so equal lists before and
    // after an undo mean that the very same versions are unmerged again.
    [[nodiscard]] QStringList unmergedStages(const QString &path) const
    {
        return repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("--"), path})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(ConflictResolutionTest, ResolvesTwoHunksAndUndoesByteForByte)
{
    const QString f = QStringLiteral("f.txt");
    conflict(write(f, "1\n2\n3\n4\n5\n6\n7\n"), write(f, "1 ours\n2\n3\n4\n5\n6\n7 ours\n"),
             write(f, "1 theirs\n2\n3\n4\n5\n6\n7 theirs\n"));
    const QByteArray conflicted = repository.readFile(f);
    const QStringList stages = unmergedStages(f);
    const ConflictResolution conflicts = service().conflicts();

    const ConflictFileVersions versions = conflicts.conflictVersions(f);
    ASSERT_EQ(versions.stages.size(), 3);
    // Stages come in index order: position 0 is stage 1 (base), position 1 is ours and position 2
    // is theirs.
    EXPECT_EQ(versions.stages[0].stage, 1);
    EXPECT_EQ(versions.stages[2].mode, QStringLiteral("100644"));
    EXPECT_EQ(versions.base, QByteArray("1\n2\n3\n4\n5\n6\n7\n"));
    EXPECT_EQ(versions.ours, QByteArray("1 ours\n2\n3\n4\n5\n6\n7 ours\n"));
    EXPECT_EQ(versions.worktree, conflicted);
    ASSERT_TRUE(versions.isTextMergeable());

    const MergeConflictDocument document = conflicts.mergeConflictDocument(versions);
    ASSERT_EQ(document.hunks().size(), 2);
    EXPECT_TRUE(mergeFoldersLeft().isEmpty());
    const QByteArray resolved =
        document.render({{0, ConflictHunkChoice::ours}, {1, ConflictHunkChoice::theirs}}, "ours", "theirs");
    EXPECT_EQ(resolved, "1 ours\n2\n3\n4\n5\n6\n7 theirs\n");

    const UndoJournalingResult journal = conflicts.saveConflictResolution(f, resolved);
    ASSERT_TRUE(journal.recordSaved);
    EXPECT_EQ(journal.record->label, QStringLiteral("Resolve conflict in f.txt"));
    EXPECT_EQ(repository.readFile(f), resolved);
    EXPECT_TRUE(unmergedStages(f).isEmpty());
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")}), resolved);

    undoLatest();
    EXPECT_EQ(repository.readFile(f), conflicted);
    EXPECT_EQ(unmergedStages(f), stages);
}

TEST_F(ConflictResolutionTest, BothAddedAndDeletedOnOneSide)
{
    const QString added = QStringLiteral("added.txt");
    const QString gone = QStringLiteral("gone.txt");
    // added.txt exists on both sides without a base, while gone.txt is changed here and deleted
    // there. Each lacks one stage, but only a missing side, not a missing base, rules out a text
    // merge.
    conflict(write(gone, "base\n"),
             [&] {
                 write(added, "shared\nours\n")();
                 write(gone, "changed here\n")();
             },
             [&] {
                 write(added, "shared\ntheirs\n")();
                 remove(gone)();
             });
    const ConflictResolution conflicts = service().conflicts();

    const ConflictFileVersions both = conflicts.conflictVersions(added);
    EXPECT_FALSE(both.base);
    EXPECT_TRUE(both.isTextMergeable());
    const MergeConflictDocument document = conflicts.mergeConflictDocument(both);
    // The common first line stays outside the hunk, so it appears once, before their line and then
    // ours.
    EXPECT_EQ(document.render({{0, ConflictHunkChoice::bothTheirsFirst}}, "ours", "theirs"), "shared\ntheirs\nours\n");

    const ConflictFileVersions deleted = conflicts.conflictVersions(gone);
    EXPECT_TRUE(deleted.ours);
    EXPECT_FALSE(deleted.theirs);
    EXPECT_FALSE(deleted.isTextMergeable());
    EXPECT_EQ(gitErrorText([&] { (void)conflicts.mergeConflictDocument(deleted); }),
              QStringLiteral("'gone.txt' was deleted on one side; choose Ours or Theirs for the whole file."));

    EXPECT_EQ(gitErrorText([&] { (void)conflicts.conflictVersions(QStringLiteral("seed.txt")); }),
              QStringLiteral("'seed.txt' is not conflicted."));
    // "added" is only the start of a conflicted path and must not match it.
    EXPECT_EQ(gitErrorText([&] { (void)conflicts.conflictVersions(QStringLiteral("added")); }),
              QStringLiteral("'added' is not conflicted."));
}

TEST_F(ConflictResolutionTest, SubmodulesAndLinksAreNotTextMergeable)
{
    conflict(
        [&] {
            gitlink(QStringLiteral("sub"), 'a')();
            link(QStringLiteral("l"), QStringLiteral("base-target"))();
        },
        [&] {
            gitlink(QStringLiteral("sub"), 'b')();
            link(QStringLiteral("l"), QStringLiteral("our-target"))();
        },
        [&] {
            gitlink(QStringLiteral("sub"), 'c')();
            link(QStringLiteral("l"), QStringLiteral("their-target"))();
        });
    const ConflictResolution conflicts = service().conflicts();

    const ConflictFileVersions submodule = conflicts.conflictVersions(QStringLiteral("sub"));
    ASSERT_EQ(submodule.stages.size(), 3);
    // The three stages are listed, but a gitlink names a commit and not a blob, so there is no
    // content to load for any side.
    EXPECT_FALSE(submodule.base || submodule.ours || submodule.theirs);
    EXPECT_FALSE(submodule.isTextMergeable());

    const ConflictFileVersions link = conflicts.conflictVersions(QStringLiteral("l"));
    // Git stores a link as a blob holding the target's path, without a final newline.
    EXPECT_EQ(link.ours, QByteArray("our-target"));
    EXPECT_FALSE(link.worktree); // a link's own text is not file content
    EXPECT_FALSE(link.isTextMergeable());

    // Saved content replaces the link and never gets the link's 0777.
    const UndoJournalingResult journal = conflicts.saveConflictResolution(QStringLiteral("l"), "now a file\n");
    const mode_t mode = modeOf(repository.filePath(QStringLiteral("l")));
    EXPECT_TRUE(S_ISREG(mode));
    EXPECT_EQ(mode & 07777, 0644u);
    EXPECT_EQ(repository.readFile(QStringLiteral("l")), "now a file\n");
    EXPECT_TRUE(journal.recordSaved);
}

TEST_F(ConflictResolutionTest, LineEndingsAndTheExecutableBitSurvive)
{
    const QString script = QStringLiteral("run.sh");
    conflict(write(script, "#!/bin/sh\r\necho base\r\n", true), write(script, "#!/bin/sh\r\necho ours\r\n", true),
             write(script, "#!/bin/sh\r\necho theirs\r\n", true));
    const ConflictResolution conflicts = service().conflicts();
    const ConflictFileVersions versions = conflicts.conflictVersions(script);
    EXPECT_EQ(versions.stages[1].mode, QStringLiteral("100755"));
    const MergeConflictDocument document = conflicts.mergeConflictDocument(versions);
    // The three sides use CRLF throughout. Joining ours and theirs with a bare \n would leave one
    // file with mixed endings.
    EXPECT_EQ(document.preferredLineEnding, "\r\n");
    const QByteArray both = document.render({{0, ConflictHunkChoice::bothOursFirst}}, "ours", "theirs");
    EXPECT_EQ(both, "#!/bin/sh\r\necho ours\r\necho theirs\r\n");

    conflicts.saveConflictResolution(script, both);
    EXPECT_EQ(repository.readFile(script), both);
    EXPECT_EQ(modeOf(repository.filePath(script)) & 07777, 0755u);
    EXPECT_TRUE(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s"), script}).startsWith(QStringLiteral("100755")));
}

TEST_F(ConflictResolutionTest, ALinkPlacedOverAConflictedFileIsReplacedNotFollowed)
{
    const QString tool = QStringLiteral("tool");
    conflict(write(tool, "base\n", true), write(tool, "ours\n", true), write(tool, "theirs\n", true));
    TemporaryDirectory outside;
    const QString target = outside.filePath(QStringLiteral("target.txt"));
    QFile(target).open(QIODevice::WriteOnly);
    // Made after the merge stopped, so the index knows the path as an executable file while a link
    // sits on disk. The empty target outside the repository would show a write that went through
    // the link.
    link(tool, target)();

    service().conflicts().saveConflictResolution(tool, "resolved\n");
    EXPECT_EQ(readWholeFile(target), QByteArray());
    const mode_t mode = modeOf(repository.filePath(tool));
    EXPECT_TRUE(S_ISREG(mode));
    EXPECT_EQ(mode & 07777, 0755u); // the conflicted sides' mode, not the link's
}

TEST_F(ConflictResolutionTest, RefusesPathsOutsideTheWorktree)
{
    conflict(write(QStringLiteral("f.txt"), "b\n"), write(QStringLiteral("f.txt"), "o\n"), write(QStringLiteral("f.txt"), "t\n"));
    QDir().mkpath(repository.filePath(QStringLiteral("real")));
    QFile::link(repository.filePath(QStringLiteral("real")), repository.filePath(QStringLiteral("linked")));
    const ConflictResolution conflicts = service().conflicts();
    // One path climbs out, one is absolute and one is empty. The link case after the loop differs:
    // `linked/f.txt` lies inside by its text, but writing through it would create `real/f.txt`.
    for (const QString &path : {QStringLiteral("../escape.txt"), QStringLiteral("/tmp/x"), QString()}) {
        EXPECT_EQ(gitErrorText([&] { conflicts.saveConflictResolution(path, "x"); }),
                  QStringLiteral("Refusing path outside repository worktree: '") + path + QStringLiteral("'."));
    }
    EXPECT_EQ(gitErrorText([&] { conflicts.saveConflictResolution(QStringLiteral("linked/f.txt"), "x"); }),
              QStringLiteral("Refusing path through a symbolic link: 'linked/f.txt'."));
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("real/f.txt"))));
    EXPECT_TRUE(undoLabels().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(repository.filePath(QStringLiteral("../escape.txt"))));
}

TEST_F(ConflictResolutionTest, TheMergeRunsOnCopiesInAPrivateFolderThatGoes)
{
    const QString f = QStringLiteral("f.txt");
    conflict(write(f, "b\n"), write(f, "o\n"), write(f, "t\n"));
    // A git that notes the mode of the folder holding the merge's input files, then runs the real one.
    TemporaryDirectory tools;
    const QString log = tools.filePath(QStringLiteral("modes"));
    // The loop leaves the last argument in `$last`, and the case looks for `merge-file` as a whole
    // word. The mode is logged before `exec` hands the same arguments to the real git, so the
    // caller still gets that git's output and exit code.
    const QString wrapper = writeFakeExecutable(
        tools.path(), QStringLiteral("git"),
        "for last; do :; done\n"
        "case \" $* \" in *\" merge-file \"*) stat -c %a \"$(dirname \"$last\")\" >> '" + log.toUtf8() + "' ;; esac\n"
        "exec '" + runner->defaultGitExecutableURL().toUtf8() + "' \"$@\"");
    auto wrapped = std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(10),
                                                     GitRunnerConfiguration{wrapper, {}, {}, {}});
    const ConflictResolution conflicts(parts(wrapped));

    const MergeConflictDocument document = conflicts.mergeConflictDocument(conflicts.conflictVersions(f));
    EXPECT_EQ(document.hunks().size(), 1);
    // A single line means that merge-file ran once, and 700 that its folder was open to the owner
    // alone.
    EXPECT_EQ(readWholeFile(log), "700\n");
    EXPECT_TRUE(mergeFoldersLeft().isEmpty());
}
