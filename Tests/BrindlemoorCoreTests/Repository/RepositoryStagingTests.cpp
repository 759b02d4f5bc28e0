/*
 * Exercises staging, untracking, conflict resolution and line-level staging on repositories that
 * the tests build themselves, then checks the index and working copy mostly through git commands
 * of their own rather than through the service. Each test makes its own harness and repository, so
 * no state passes between tests, and opens the service only once the starting state is in place.
 * Line tests follow one path: read a diff, find a line in it, and hand that document, the hunk
 * index and the line index back for patching. Where the exact git command matters, the arguments
 * are taken from the harness's log.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Skipping empty parts makes an empty index give an empty list instead of one empty string. Git
// would quote names holding control characters, quotes or backslashes, but spaces and asterisks
// come back as they are, so the names used here can be compared directly.
QStringList indexPaths(const TestRepository &repository)
{
    return repository.gitText({QStringLiteral("ls-files")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Compares the index with HEAD, so a tracked file without staged changes is absent, and an edit
// that exists only in the working copy does not show up.
QStringList stagedPaths(const TestRepository &repository)
{
    return repository.gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts from zero, so n = 1 asks for the second line of that kind. When there are too few, the
// result is null and *index keeps its old value. The returned pointer refers into the document and
// lives no longer than its lines do.
const DiffLineIndex *nthLineOfKind(const DiffDocument &document, DiffLineKind kind, int n, qint64 *index)
{
    for (qint64 i = 0; i < document.lines.size(); ++i) {
        if (document.lines[i].kind == kind && n-- == 0) {
            *index = i;
            return &document.lines[i];
        }
    }
    return nullptr;
}

} // namespace

// Unstaging has two routes: without a commit there is no HEAD to restore from, so entries are
// taken out of the index with rm, and later the index is set back to HEAD. The test walks through
// both in one repository, so the order of its steps matters.
TEST(GitRepositoryServiceStagingTest, StagingAndUnstagingBeforeAndAfterTheFirstCommit)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.writeFile(QStringLiteral("a.txt"), "a\n");
    repository.writeFile(QStringLiteral("with space.txt"), "b\n");
    // Read as a pattern, this name would match all three files, so a.txt appearing in the index
    // after the first staging call would reveal globbing.
    repository.writeFile(QStringLiteral("*.txt"), "glob\n");
    const auto service = harness.open(repository.path());

    // Empty lists run nothing at all.
    const std::size_t before = transcriptSize(harness);
    service->staging().stageFiles({});
    service->staging().unstageFiles({});
    service->stashes().stashFiles({}, QStringLiteral("x"));
    EXPECT_EQ(transcriptSize(harness), before);

    // Paths are literal: "*.txt" is that one file, not a pattern.
    service->staging().stageFiles({QStringLiteral("*.txt"), QStringLiteral("with space.txt")});
    // ls-files sorts by byte value, which puts the asterisk ahead of the letter w whatever order
    // the call used.
    EXPECT_EQ(indexPaths(repository), (QStringList{QStringLiteral("*.txt"), QStringLiteral("with space.txt")}));

    // Unborn HEAD: unstaging removes the entries from the index and keeps the files.
    service->staging().unstageFiles({QStringLiteral("*.txt")});
    EXPECT_EQ(indexPaths(repository), QStringList{QStringLiteral("with space.txt")});
    EXPECT_EQ(repository.readFile(QStringLiteral("*.txt")), QByteArray("glob\n"));
    service->staging().unstageAll();
    EXPECT_TRUE(indexPaths(repository).isEmpty());
    EXPECT_NO_THROW(service->staging().unstageAll()); // the failing "rm" of an empty index is not reported
    const QList<QStringList> unbornRuns = loggedRuns(harness, {QStringLiteral("rm")});
    ASSERT_FALSE(unbornRuns.isEmpty());
    // Cutting the run at "rm" drops whatever stands before the subcommand, so only the subcommand
    // and its own arguments are compared.
    EXPECT_EQ(unbornRuns.last().mid(unbornRuns.last().indexOf(QStringLiteral("rm"))),
              (QStringList{QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--cached"), QStringLiteral(".")}));

    service->staging().stageAll();
    // Staging everything also picks up the files that were unstaged above, which are still on disk
    // as untracked files.
    EXPECT_EQ(indexPaths(repository).size(), 3);
    repository.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("one")});

    // With a commit: restore --staged and reset HEAD put the index back to HEAD.
    repository.writeFile(QStringLiteral("a.txt"), "a2\n");
    repository.writeFile(QStringLiteral("with space.txt"), "b2\n");
    service->staging().stageFile(QStringLiteral("a.txt"));
    EXPECT_EQ(stagedPaths(repository), QStringList{QStringLiteral("a.txt")});
    service->staging().unstageFile(QStringLiteral("a.txt"));
    EXPECT_TRUE(stagedPaths(repository).isEmpty());
    // Unstaging touches the index alone; the edit has to survive in the working copy.
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), QByteArray("a2\n"));
    service->staging().stageAll();
    // Only two, because "*.txt" was committed and not edited since, so it does not differ from
    // HEAD.
    EXPECT_EQ(stagedPaths(repository).size(), 2);
    service->staging().unstageAll();
    EXPECT_TRUE(stagedPaths(repository).isEmpty());
    EXPECT_FALSE(loggedRuns(harness, {QStringLiteral("restore")}).isEmpty());
    EXPECT_FALSE(loggedRuns(harness, {QStringLiteral("reset")}).isEmpty());

    // A failing command reaches the caller and leaves the lock free.
    EXPECT_THROW(service->staging().stageFile(QStringLiteral("missing.txt")), GitError);
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());
}

// A staged rename is two index changes, the removal of old.txt and the addition of new.txt.
// Restoring just one name would leave the other half staged, so both must reach the same command.
TEST(GitRepositoryServiceStagingTest, UnstagingARenamePassesBothNamesOldFirst)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("old.txt"), "content\n", QStringLiteral("one"));
    repository.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
    const auto service = harness.open(repository.path());

    // The call takes the current name first and the original second, while the command is expected
    // to list the original first.
    service->staging().unstageFile(QStringLiteral("new.txt"), QStringLiteral("old.txt"));
    EXPECT_EQ(indexPaths(repository), QStringList{QStringLiteral("old.txt")});
    const QStringList run = loggedRuns(harness, {QStringLiteral("restore")}).last();
    EXPECT_EQ(run.mid(run.indexOf(QStringLiteral("restore"))),
              (QStringList{QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--"),
                           QStringLiteral("old.txt"), QStringLiteral("new.txt")}));
}

// Stages, unstages and untracks a list too long for one command line. The test does not look at
// how the paths reach git; it checks that each operation covers the full list.
TEST(GitRepositoryServiceStagingTest, PathListsLongerThanTheArgumentLimitGoThroughStandardInput)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("keep.txt"), "k\n", QStringLiteral("one"));
    // 2,300 paths of about 960 bytes: more than the 2 MiB a command line may hold.
    const QString component(250, QLatin1Char('x'));
    // Three components of 250 characters and two slashes make 752. Every component, including the
    // file names of at most 210 characters, stays below the 255-byte limit common to file systems.
    const QString folder = component + QLatin1Char('/') + component + QLatin1Char('/') + component;
    QDir().mkpath(repository.filePath(folder));
    QStringList paths;
    for (int i = 0; i < 2300; ++i) {
        // The part after the folder adds 7 fixed characters, 1 to 4 digits and 200 more, so paths
        // run from 960 to 963 bytes. All 2,300 together come to about 2.21 million bytes, against
        // 2,097,152 in 2 MiB.
        const QString path = folder + QStringLiteral("/file-%1-").arg(i) + QString(200, QLatin1Char('y'));
        QFile file(repository.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The data may sit in the QFile's buffer until the object goes out of scope at the end of
        // the pass, which closes the file before the service gets to stage it.
        file.write("z\n");
        paths.append(path);
    }
    const auto service = harness.open(repository.path());

    service->staging().stageFiles(paths);
    // The 2,300 new paths plus keep.txt from the first commit.
    EXPECT_EQ(indexPaths(repository).size(), 2301);
    service->staging().unstageFiles(paths);
    EXPECT_EQ(indexPaths(repository).size(), 1);
    service->staging().stageFiles(paths);
    // Committed first, so that untracking starts from paths that HEAD holds as well as the index.
    repository.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("many")});
    const UndoJournalingResult untracked = service->staging().untrackFiles(paths);
    ASSERT_TRUE(untracked.record);
    EXPECT_EQ(untracked.record->label, QStringLiteral("Untrack 2300 files"));
    EXPECT_EQ(indexPaths(repository), QStringList{QStringLiteral("keep.txt")});
}

// Untracking drops the index entry but leaves the file on disk, and undo brings the entry back.
// The record's label names the file when there is one and gives a count when there are several.
TEST(GitRepositoryServiceStagingTest, UntrackingIsUndoableAndKeepsTheFiles)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFiles({{QStringLiteral("a.txt"), "a\n"}, {QStringLiteral("b.txt"), "b\n"}}, QStringLiteral("one"));
    const auto service = harness.open(repository.path());

    const UndoJournalingResult one = service->staging().untrackFiles({QStringLiteral("a.txt")});
    ASSERT_TRUE(one.record);
    EXPECT_EQ(one.record->label, QStringLiteral("Untrack a.txt"));
    EXPECT_TRUE(one.recordSaved);
    // The record must hold an index tree for both sides of the change, not just the earlier one.
    EXPECT_TRUE(one.record->indexTreeBefore && one.record->indexTreeAfter);
    EXPECT_EQ(indexPaths(repository), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(repository.readFile(QStringLiteral("a.txt")), QByteArray("a\n"));

    service->undo().undoLatest();
    EXPECT_EQ(indexPaths(repository), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    const UndoJournalingResult two =
        service->staging().untrackFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    ASSERT_TRUE(two.record);
    EXPECT_EQ(two.record->label, QStringLiteral("Untrack 2 files"));
    EXPECT_TRUE(indexPaths(repository).isEmpty());
}

// Sets up three conflicts: both.txt is edited on both sides, and each of the other two is deleted
// on one side and edited on the other. Choosing a side therefore means taking its content or,
// where it deleted the file, removing the file. Undo between the two resolutions brings the
// conflict back so that the second side can be tried on the same merge.
TEST(GitRepositoryServiceConflictTest, ResolvingTakesTheSideOrRemovesWhatItDeleted)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFiles({{QStringLiteral("both.txt"), "base\n"},
                            {QStringLiteral("ours-deletes.txt"), "base\n"},
                            {QStringLiteral("theirs-deletes.txt"), "base\n"},
                            {QStringLiteral("clean.txt"), "clean\n"}},
                           QStringLiteral("base"));
    // Remembered instead of hard-coded, so the later checkout works whatever the initial branch is
    // called.
    const QString mainBranch = repository.currentBranch();
    // Created before either side changes anything, which makes the base commit the merge's common
    // ancestor.
    repository.createBranch(QStringLiteral("other"));
    repository.writeFile(QStringLiteral("both.txt"), "ours\n");
    repository.removeFile(QStringLiteral("ours-deletes.txt"));
    repository.writeFile(QStringLiteral("theirs-deletes.txt"), "ours\n");
    repository.commitAll(QStringLiteral("ours"));
    repository.checkout(QStringLiteral("other"));
    repository.writeFile(QStringLiteral("both.txt"), "theirs\n");
    repository.writeFile(QStringLiteral("ours-deletes.txt"), "theirs\n");
    repository.removeFile(QStringLiteral("theirs-deletes.txt"));
    repository.commitAll(QStringLiteral("theirs"));
    repository.checkout(mainBranch);
    // Git exits with a non-zero code when a merge stops on conflicts, so failure is the expected
    // result here.
    EXPECT_NE(repository.gitAllowingFailure({QStringLiteral("merge"), QStringLiteral("other")}).exitCode, 0);
    // A local edit to a path without a conflict. Resolving will replace it with the index version,
    // and undo has to bring it back.
    repository.writeFile(QStringLiteral("clean.txt"), "edited\n");
    const auto service = harness.open(repository.path());
    // With -s each entry shows its mode, object id and stage number, so the later comparison also
    // proves that undo restored the unmerged stages.
    const QString indexBefore = repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s")});

    // An empty list must not leave an undo record behind.
    service->staging().resolveConflict({}, ConflictResolutionSide::theirs);
    EXPECT_FALSE(service->undo().latestRecord());

    const QStringList paths{QStringLiteral("both.txt"), QStringLiteral("ours-deletes.txt"),
                            QStringLiteral("theirs-deletes.txt"), QStringLiteral("clean.txt")};
    service->staging().resolveConflict(paths, ConflictResolutionSide::theirs);
    // With -u only unmerged entries are listed, so empty output means that no conflict is left.
    EXPECT_TRUE(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-u")}).isEmpty());
    EXPECT_EQ(repository.readFile(QStringLiteral("both.txt")), QByteArray("theirs\n"));
    EXPECT_EQ(repository.readFile(QStringLiteral("ours-deletes.txt")), QByteArray("theirs\n"));
    // Theirs deleted this file, so taking their side removes it from disk as well as from the
    // index.
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("theirs-deletes.txt"))));
    EXPECT_FALSE(indexPaths(repository).contains(QStringLiteral("theirs-deletes.txt")));
    // Not conflicted: checked out from the index and added.
    EXPECT_EQ(repository.readFile(QStringLiteral("clean.txt")), QByteArray("clean\n"));
    const std::optional<UndoJournalRecord> record = service->undo().latestRecord();
    ASSERT_TRUE(record);
    // The count is that of the paths passed in, so clean.txt is included although it had no
    // conflict.
    EXPECT_EQ(record->label, QStringLiteral("Resolve conflict using Theirs (4)"));

    service->undo().undoLatest();
    EXPECT_EQ(repository.gitText({QStringLiteral("ls-files"), QStringLiteral("-s")}), indexBefore);
    EXPECT_EQ(repository.readFile(QStringLiteral("clean.txt")), QByteArray("edited\n"));
    EXPECT_TRUE(QFile::exists(repository.filePath(QStringLiteral("theirs-deletes.txt"))));

    // Ours: the file ours deleted goes, theirs' deletion is undone by ours' content.
    service->staging().resolveConflict(paths.mid(0, 3), ConflictResolutionSide::ours);
    EXPECT_EQ(repository.readFile(QStringLiteral("both.txt")), QByteArray("ours\n"));
    EXPECT_FALSE(QFile::exists(repository.filePath(QStringLiteral("ours-deletes.txt"))));
    EXPECT_EQ(repository.readFile(QStringLiteral("theirs-deletes.txt")), QByteArray("ours\n"));
    // Three this time, because mid(0, 3) left out clean.txt, the last path in the list.
    EXPECT_EQ(service->undo().latestRecord()->label, QStringLiteral("Resolve conflict using Ours (3)"));
}

// Moves single added lines through stage, unstage and discard, checking index and working copy
// apart. A new diff is read after each successful change, because hunk and line indices belong to
// the document they were taken from.
TEST(GitRepositoryServiceLineStagingTest, StagesUnstagesAndDiscardsSelectedLines)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("f.txt"), "one\ntwo\nthree\n", QStringLiteral("one"));
    // Only two unchanged lines separate the additions, so with git's usual three lines of context
    // they share a hunk, and choosing one must leave the other out of the patch.
    repository.writeFile(QStringLiteral("f.txt"), "one\nadded A\ntwo\nthree\nadded B\n");
    const auto service = harness.open(repository.path());
    using Mode = PatchStagingEngine::Mode;
    // The colon prefix names the version of the file in the index, not the one on disk.
    auto indexContent = [&] { return repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")}); };

    const DiffDocument unstaged = service->reads().diffWorkingCopy(QStringLiteral("f.txt"), false, DiffOptions{},
                                                                   GitRepositoryService::diffHardCapBytes);
    qint64 lineA = -1;
    ASSERT_TRUE(nthLineOfKind(unstaged, DiffLineKind::addition, 0, &lineA));
    const std::optional<QString> blob =
        PatchStagingEngine::currentIndexBlobOID(QStringLiteral("f.txt"), service->context(), *harness.runner());
    ASSERT_TRUE(blob);
    EXPECT_EQ(service->staging().indexBlobOID(QStringLiteral("f.txt")), blob);
    EXPECT_EQ(service->staging().indexBlobOID(QStringLiteral("elsewhere.txt")), std::nullopt);

    // A moved index is refused before anything applies; the detail names what was found.
    try {
        // The check is pointed at elsewhere.txt, which is not in the index, so it finds no blob
        // and refuses whatever id is expected.
        service->staging().stageOrUnstageLines(unstaged, unstaged.lines[lineA].hunkIndex, {lineA},
                                               QString(40, QLatin1Char('0')), QStringLiteral("elsewhere.txt"),
                                               Mode::stage);
        // Without this line, a call that failed to throw would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::staleIndex);
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Index changed before staging elsewhere.txt: Expected index blob ") +
                      QString(40, QLatin1Char('0')) + QStringLiteral(", found none."));
    }
    EXPECT_FALSE(coordinatorOf(*service)->isMutationActive());
    EXPECT_THROW(service->staging().stageOrUnstageLines(unstaged, 99, {lineA}, std::nullopt, std::nullopt, Mode::stage),
                 GitError);

    // The blob id read earlier still matches, because neither of the refused calls changed the
    // index.
    service->staging().stageOrUnstageLines(unstaged, unstaged.lines[lineA].hunkIndex, {lineA}, blob, std::nullopt,
                                           Mode::stage);
    EXPECT_EQ(indexContent(), QByteArray("one\nadded A\ntwo\nthree\n"));

    // Unstaging works from the staged diff, so the line has to be looked up again there; its index
    // in the unstaged document does not carry over.
    const DiffDocument staged = service->reads().diffWorkingCopy(QStringLiteral("f.txt"), true, DiffOptions{},
                                                                 GitRepositoryService::diffHardCapBytes);
    qint64 stagedA = -1;
    ASSERT_TRUE(nthLineOfKind(staged, DiffLineKind::addition, 0, &stagedA));
    service->staging().stageOrUnstageLines(staged, staged.lines[stagedA].hunkIndex, {stagedA}, std::nullopt,
                                           std::nullopt, Mode::unstage);
    EXPECT_EQ(indexContent(), QByteArray("one\ntwo\nthree\n"));

    const DiffDocument again = service->reads().diffWorkingCopy(QStringLiteral("f.txt"), false, DiffOptions{},
                                                                GitRepositoryService::diffHardCapBytes);
    qint64 lineB = -1;
    // The index is back at the committed text, so both additions are unstaged again and the second
    // one, n = 1, is "added B".
    ASSERT_TRUE(nthLineOfKind(again, DiffLineKind::addition, 1, &lineB));
    service->staging().stageOrUnstageLines(again, again.lines[lineB].hunkIndex, {lineB}, std::nullopt, std::nullopt,
                                           Mode::discard);
    EXPECT_EQ(repository.readFile(QStringLiteral("f.txt")), QByteArray("one\nadded A\ntwo\nthree\n"));
    // Discarding rewrites the working copy only; the index stays as it was.
    EXPECT_EQ(indexContent(), QByteArray("one\ntwo\nthree\n"));

    // The same patch no longer applies: git's refusal is a stale index.
    try {
        // The old document still describes "added B", which the first discard already removed from
        // the file, so the patch finds nothing to take out.
        service->staging().stageOrUnstageLines(again, again.lines[lineB].hunkIndex, {lineB}, std::nullopt, std::nullopt,
                                               Mode::discard);
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::staleIndex);
    }
}

// A link's target is one line without a line feed: whatever lines are chosen, its change goes whole,
// and never becomes a target that holds a line break.
TEST(GitRepositoryServiceLineStagingTest, SymbolicLinkChangesGoWhole)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    // The target need not exist: git stores the link's target text as the blob, not the content of
    // a file behind it.
    ASSERT_TRUE(QFile::link(QStringLiteral("old-target"), repository.filePath(QStringLiteral("link"))));
    repository.commitAll(QStringLiteral("one"));
    QFile::remove(repository.filePath(QStringLiteral("link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("new-target"), repository.filePath(QStringLiteral("link"))));
    const auto service = harness.open(repository.path());
    using Mode = PatchStagingEngine::Mode;
    const auto indexTarget = [&] {
        return repository.git({QStringLiteral("cat-file"), QStringLiteral("blob"), QStringLiteral(":link")});
    };
    const auto diff = [&](bool staged) {
        return service->reads().diffWorkingCopy(QStringLiteral("link"), staged, DiffOptions{},
                                                GitRepositoryService::diffHardCapBytes);
    };
    struct Case {
        const char *name;
        Mode mode;
        DiffLineKind chosen;
        QByteArray index;
        QString worktree;
    };
    // The cases share one repository and each starts where the previous one ended. The index goes
    // from old-target to new, old, new and old again while the link on disk stays new. Discard has
    // to come last, since it makes both sides equal and leaves no change to diff.
    const Case cases[] = {
        {"stage the new target alone", Mode::stage, DiffLineKind::addition, "new-target", "new-target"},
        {"unstage the new target alone", Mode::unstage, DiffLineKind::addition, "old-target", "new-target"},
        {"stage the old target's removal alone", Mode::stage, DiffLineKind::deletion, "new-target", "new-target"},
        {"unstage the old target's removal alone", Mode::unstage, DiffLineKind::deletion, "old-target", "new-target"},
        {"discard the new target alone", Mode::discard, DiffLineKind::addition, "old-target", "old-target"},
    };
    for (const Case &c : cases) {
        // Unstaging needs the diff between HEAD and the index; the other modes start from the
        // unstaged one.
        const DiffDocument document = diff(c.mode == Mode::unstage);
        qint64 line = -1;
        ASSERT_TRUE(nthLineOfKind(document, c.chosen, 0, &line)) << c.name;
        service->staging().stageOrUnstageLines(document, document.lines[line].hunkIndex, {line}, std::nullopt,
                                               std::nullopt, c.mode);
        EXPECT_EQ(indexTarget(), c.index) << c.name;
        // symLinkTarget() gives an absolute path even for a relative link, so the expected name is
        // resolved against the repository too.
        EXPECT_EQ(QFileInfo(repository.filePath(QStringLiteral("link"))).symLinkTarget(),
                  repository.filePath(c.worktree))
            << c.name;
    }
}

// No guard path is passed and the file is gone from the working copy, so the check must fall back
// to the path the diff has for the old side. The error text shows which path was used.
TEST(GitRepositoryServiceLineStagingTest, ADeletedFileGuardsItsOldPath)
{
    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("gone.txt"), "x\ny\n", QStringLiteral("one"));
    repository.removeFile(QStringLiteral("gone.txt"));
    const auto service = harness.open(repository.path());
    const DiffDocument diff =
        service->reads().diffWorkingCopy(std::nullopt, false, DiffOptions{}, GitRepositoryService::diffHardCapBytes);
    qint64 line = -1;
    ASSERT_TRUE(nthLineOfKind(diff, DiffLineKind::deletion, 0, &line));
    try {
        service->staging().stageOrUnstageLines(diff, diff.lines[line].hunkIndex, {line}, QStringLiteral("abc"),
                                               std::nullopt, PatchStagingEngine::Mode::stage);
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        // Only the start is compared, since the rest of the message depends on the blob that was
        // found.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Index changed before staging gone.txt: ")))
            << error.what();
    }
}
