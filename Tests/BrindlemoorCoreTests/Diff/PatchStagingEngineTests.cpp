/*
 * Checks how selected diff lines become a patch and how that patch reaches the index or the
 * worktree. The first tests parse literal diffs, pick lines by their text through linesWithText
 * and compare the built bytes or the error message. The fixture tests work in a real repository:
 * apply hands a parsed git diff to applyLineSelection, and git's own output is compared
 * afterwards. Steps inside one fixture test build on each other, because each staged line changes
 * the index that the next diff is taken against.
 */
#include "Diff/PatchStagingEngine.h"

#include "Diff/DiffParser.h"
#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"

#include "Support/DiffLineSelection.h"
#include "Support/Eventually.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <set>
#include <thread>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Cuts off the file header, so expectations need not know the blob ids in its index line. With no
// hunk, indexOf gives -1 and mid returns the whole input, so an empty diff stays empty.
QByteArray patchBody(const QByteArray &patch)
{
    return patch.mid(patch.indexOf("@@ "));
}

// Folds the outcome into one string, so a single comparison checks both the error kind and its
// message. A GitError of another kind gets a prefix and a body that does not throw gives "no
// error"; neither can match an expected text. Other exception types pass through.
QString invalidPatchMessage(const std::function<void()> &body)
{
    try {
        body();
    } catch (const GitError &error) {
        if (error.kind() == GitError::Kind::invalidPatch)
            return error.errorDescription();
        return QStringLiteral("other GitError: ") + error.errorDescription();
    }
    return QStringLiteral("no error");
}

const QByteArray kHeader = "diff --git a/f b/f\nindex 1111111..2222222 100644\n--- a/f\n+++ b/f\n";

} // namespace

TEST(PatchStagingEngineTest, BuildsOneHunkOfTheSelectedLinesPerMode)
{
    // The old side starts at 10 and the new side at 12, so the expected headers show which start a
    // mode takes over.
    const DiffDocument document = DiffParser::parse(kHeader + "@@ -10,3 +12,4 @@ ctx\n a\n-b\n+B\n+c\n d\n");
    const auto build = [&](const QList<QByteArray> &texts, PatchStagingEngine::Mode mode) {
        return PatchStagingEngine::buildPatch(document, 0, linesWithText(document, 0, texts), mode);
    };
    using Mode = PatchStagingEngine::Mode;

    // Everything selected: the hunk as it is, with the old start on both sides when staging.
    const QByteArray all = build({"-b", "+B", "+c"}, Mode::stage);
    // The new start is 10 and not 12, because staging this hunk alone does not bring in the two
    // lines that earlier changes added. The "ctx" after the second @@ is dropped.
    EXPECT_EQ(all, kHeader + "@@ -10,3 +10,4 @@\n a\n-b\n+B\n+c\n d\n");

    struct Case {
        QList<QByteArray> selected;
        Mode mode;
        QByteArray body;
    };
    // The counts are worked out anew from the lines that remain. Staging "-b" leaves a, b, d on
    // the old side and a, d on the new one, hence 3 and 2. Discarding "-b" and "+B" keeps c as
    // context on both sides, hence 4 and 4. When unstaging "+c" the unselected "-b" vanishes,
    // since the new side does not contain it.
    const std::vector<Case> cases{
        // The unselected deletion stays as context, the unselected addition is left out.
        {{"+c"}, Mode::stage, "@@ -10,3 +10,4 @@\n a\n b\n+c\n d\n"},
        {{"-b"}, Mode::stage, "@@ -10,3 +10,2 @@\n a\n-b\n d\n"},
        // Unstaging and discarding work from the new side: unselected additions are context.
        {{"+c"}, Mode::unstage, "@@ -10,3 +12,4 @@\n a\n B\n+c\n d\n"},
        {{"-b", "+B"}, Mode::discard, "@@ -10,4 +12,4 @@\n a\n-b\n+B\n c\n d\n"},
        // Selected context lines and lines of other hunks do not count, but do no harm.
        {{" a", "+B"}, Mode::stage, "@@ -10,3 +10,4 @@\n a\n b\n+B\n d\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.constData());
        EXPECT_EQ(patchBody(build(c.selected, c.mode)).toStdString(), c.body.toStdString());
    }
}

TEST(PatchStagingEngineTest, RefusesEmptySelectionsAndUnknownHunks)
{
    // Indexes in this document: 4 is the hunk header, 5 the context line, 6 the deletion and 7 the
    // addition.
    const DiffDocument document = DiffParser::parse(kHeader + "@@ -1,2 +1,2 @@\n a\n-b\n+c\n");
    using Mode = PatchStagingEngine::Mode;
    EXPECT_EQ(invalidPatchMessage([&] { (void)PatchStagingEngine::buildPatch(document, 0, {}, Mode::stage); }),
              QStringLiteral("Invalid patch: No addition or deletion lines selected."));
    EXPECT_EQ(invalidPatchMessage([&] {
                  (void)PatchStagingEngine::buildPatch(document, 0, {5, 99}, Mode::unstage); // context, outside
              }),
              QStringLiteral("Invalid patch: No addition or deletion lines selected."));
    EXPECT_EQ(invalidPatchMessage([&] { (void)PatchStagingEngine::buildPatch(document, 1, {6}, Mode::stage); }),
              QStringLiteral("Invalid patch: Hunk index 1 out of bounds."));
    EXPECT_EQ(invalidPatchMessage([&] { (void)PatchStagingEngine::buildPatch(document, -1, {6}, Mode::stage); }),
              QStringLiteral("Invalid patch: Hunk index -1 out of bounds."));
}

TEST(PatchStagingEngineTest, KeepsNoNewlineMarkersOnlyOnTheLastLineOfEachSide)
{
    using Mode = PatchStagingEngine::Mode;
    const QByteArray marker = "\\ No newline at end of file\n";
    // The old file ends in "last" without a line feed, the new one has "last" with a line feed and
    // then "new" without one. Keeping "last" as context would put a line after one that has no
    // line feed. The expected patch therefore removes it with its marker and adds it again
    // without, although neither of these lines was selected.
    const DiffDocument lastLine =
        DiffParser::parse(kHeader + "@@ -1 +1,2 @@\n-last\n" + marker + "+last\n+new\n" + marker);
    // The old last line stays, but the new side goes on after it.
    EXPECT_EQ(patchBody(PatchStagingEngine::buildPatch(lastLine, 0, linesWithText(lastLine, 0, {"+new"}), Mode::stage)),
              "@@ -1,1 +1,2 @@\n-last\n" + marker + "+last\n+new\n" + marker);

    // Here the marker belongs to "+c", the last line of the new side.
    const DiffDocument added = DiffParser::parse(kHeader + "@@ -1,2 +1,3 @@\n a\n+b\n+c\n" + marker);
    // Leaving out "+b" lowers the new count from 3 to 2, and the old side is just "a". In the
    // unstage case below, c is context and ends both sides, so its marker stays and the counts are
    // 2 and 3.
    EXPECT_EQ(patchBody(PatchStagingEngine::buildPatch(added, 0, linesWithText(added, 0, {"+c"}), Mode::stage)),
              "@@ -1,1 +1,2 @@\n a\n+c\n" + marker);
    // In reverse modes an unselected addition stays as context after the selected one.
    EXPECT_EQ(patchBody(PatchStagingEngine::buildPatch(added, 0, linesWithText(added, 0, {"+b"}), Mode::unstage)),
              "@@ -1,2 +1,3 @@\n a\n+b\n c\n" + marker);
}

TEST(PatchStagingEngineTest, NewFilesCrlfAndHeadersWithoutPathLines)
{
    using Mode = PatchStagingEngine::Mode;
    // The three lines end in CRLF; the carriage return belongs to the line text, which is why the
    // selection below reads "+two\r".
    const QByteArray newFile = "diff --git a/n b/n\nnew file mode 100644\nindex 0000000..1234567\n--- /dev/null\n"
                               "+++ b/n\n@@ -0,0 +1,3 @@\n+one\r\n+two\r\n+three\r\n";
    const DiffDocument document = DiffParser::parse(newFile);
    const QByteArray patch =
        PatchStagingEngine::buildPatch(document, 0, linesWithText(document, 0, {"+two\r"}), Mode::stage);
    // The header is kept as it was, with its new file mode and /dev/null lines. Staging takes the
    // old start, so the new side starts at 0 too, with a count of 1.
    EXPECT_EQ(patch, newFile.left(newFile.indexOf("@@")) + "@@ -0,0 +0,1 @@\n+two\r\n");

    // Without --- and +++ lines the builder has to form them from the paths in the "diff --git"
    // line. The unselected "-x" is left out when unstaging, so the old side has no lines and its
    // range is 0,0 although the hunk started at 3.
    const DiffDocument bare = DiffParser::parse("diff --git a/old b/new\n@@ -3 +3 @@\n-x\n+y\n");
    EXPECT_EQ(PatchStagingEngine::buildPatch(bare, 0, linesWithText(bare, 0, {"+y"}), Mode::unstage),
              QByteArray("diff --git a/old b/new\n--- a/old\n+++ b/new\n@@ -0,0 +3,1 @@\n+y\n"));
}

// Line staging against real repositories, checked with git's own diff afterwards.
class PatchStagingEngineRepositoryTest : public testing::Test {
protected:
    // The order matters: resolving the context needs the runner, and the coordinator needs the
    // common git directory from that context.
    void SetUp() override
    {
        runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(500));
        repo.commitFile(QStringLiteral("f.txt"), "a\nb\nc\nd\n", QStringLiteral("base"));
        context = RepositoryContext::resolve(repo.path(), *runner);
        coordinator = std::make_unique<CommonDirCoordinator>(context.commonGitDir, runner);
    }

    // Without arguments this compares the worktree with the index, with --cached the index with
    // HEAD. The first suits staging and discarding, the second unstaging.
    DiffDocument diff(const QStringList &extra = {}) const
    {
        return DiffParser::parse(repo.git(QStringList{QStringLiteral("diff")} + extra));
    }
    // With -U0 the hunks hold changed lines alone, so an expectation lists exactly what differs.
    // The letter after the second @@ is a preceding line that git adds as a heading.
    QByteArray gitDiff(const QStringList &extra = {}) const
    {
        return patchBody(repo.git(QStringList{QStringLiteral("diff"), QStringLiteral("-U0")} + extra));
    }
    // Works on the first hunk of the document. Leaving out expected means that no index blob is
    // compared before the patch is applied.
    void apply(const DiffDocument &document, const QList<QByteArray> &texts, PatchStagingEngine::Mode mode,
               const std::optional<QString> &expected = std::nullopt) const
    {
        PatchStagingEngine::applyLineSelection(document, 0, linesWithText(document, 0, texts), expected,
                                               std::nullopt, mode, context, *coordinator, *runner);
    }

    // Declared first and so destroyed last, after the runner and the coordinator that work on its
    // directory.
    TestRepository repo = TestRepository::init();
    std::shared_ptr<GitRunner> runner;
    RepositoryContext context;
    std::unique_ptr<CommonDirCoordinator> coordinator;
};

TEST_F(PatchStagingEngineRepositoryTest, StagesUnstagesAndDiscardsSingleLines)
{
    using Mode = PatchStagingEngine::Mode;
    repo.writeFile(QStringLiteral("f.txt"), "a\nB\nc\nnew\nd\n");

    // The index becomes a, b, c, new, d; the change from b to B stays in the worktree.
    apply(diff(), {"+new"}, Mode::stage);
    EXPECT_EQ(gitDiff({QStringLiteral("--cached")}), QByteArray("@@ -3,0 +4 @@ c\n+new\n"));
    EXPECT_EQ(gitDiff(), QByteArray("@@ -2 +2 @@ a\n-b\n+B\n"));

    // Takes the deletion without its replacement: the index is now a, c, new, d, and B remains an
    // unstaged addition.
    apply(diff(), {"-b"}, Mode::stage);
    EXPECT_EQ(gitDiff({QStringLiteral("--cached")}), QByteArray("@@ -2 +1,0 @@ a\n-b\n@@ -3,0 +3 @@ c\n+new\n"));

    // The index falls back to a, c, d, while the worktree still holds the line, so it shows up as
    // unstaged again.
    apply(diff({QStringLiteral("--cached")}), {"+new"}, Mode::unstage);
    EXPECT_EQ(gitDiff({QStringLiteral("--cached")}), QByteArray("@@ -2 +1,0 @@ a\n-b\n"));
    EXPECT_EQ(gitDiff(), QByteArray("@@ -1,0 +2 @@ a\n+B\n@@ -2,0 +4 @@ c\n+new\n"));

    // Discarding changes the worktree file and leaves the index alone. No b comes back, because
    // its deletion is already staged.
    apply(diff(), {"+B"}, Mode::discard);
    EXPECT_EQ(repo.readFile(QStringLiteral("f.txt")), QByteArray("a\nc\nnew\nd\n"));
    EXPECT_EQ(gitDiff(), QByteArray("@@ -2,0 +3 @@ c\n+new\n"));
}

TEST_F(PatchStagingEngineRepositoryTest, StagesLinesOfCrlfFilesFilesWithoutFinalNewlineAndNewFiles)
{
    using Mode = PatchStagingEngine::Mode;
    repo.commitFile(QStringLiteral("crlf.txt"), "one\r\ntwo\r\n", QStringLiteral("crlf"));
    repo.writeFile(QStringLiteral("crlf.txt"), "one\r\nTWO\r\nthree\r\n");
    // The change from two to TWO is not selected, so the index keeps "two" and gains the third
    // line with its carriage return.
    apply(diff({QStringLiteral("--"), QStringLiteral("crlf.txt")}), {"+three\r"}, Mode::stage);
    EXPECT_EQ(repo.git({QStringLiteral("show"), QStringLiteral(":crlf.txt")}), QByteArray("one\r\ntwo\r\nthree\r\n"));

    repo.commitFile(QStringLiteral("last.txt"), "last", QStringLiteral("no final newline"));
    repo.writeFile(QStringLiteral("last.txt"), "last\nnew");
    // Git shows "last" as removed and added again because it gains a line feed. Selecting "+new"
    // alone must still stage that line feed, or the index would hold "lastnew".
    apply(diff({QStringLiteral("--"), QStringLiteral("last.txt")}), {"+new"}, Mode::stage);
    EXPECT_EQ(repo.git({QStringLiteral("show"), QStringLiteral(":last.txt")}), QByteArray("last\nnew"));

    repo.writeFile(QStringLiteral("added.txt"), "x\ny\nz\n");
    // An untracked file does not appear in git diff; --intent-to-add registers the path without
    // content, so the whole file shows up as added.
    repo.git({QStringLiteral("add"), QStringLiteral("--intent-to-add"), QStringLiteral("added.txt")});
    apply(diff({QStringLiteral("--"), QStringLiteral("added.txt")}), {"+y"}, Mode::stage);
    EXPECT_EQ(repo.git({QStringLiteral("show"), QStringLiteral(":added.txt")}), QByteArray("y\n"));
}

TEST_F(PatchStagingEngineRepositoryTest, RefusesWhenTheIndexMovedOnOrThePatchNoLongerApplies)
{
    using Mode = PatchStagingEngine::Mode;
    repo.writeFile(QStringLiteral("f.txt"), "a\nB\nc\nd\n");
    const DiffDocument document = diff();
    const std::optional<QString> blob =
        PatchStagingEngine::currentIndexBlobOID(QStringLiteral("f.txt"), context, *runner);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(*blob, repo.gitText({QStringLiteral("rev-parse"), QStringLiteral(":f.txt")}));
    EXPECT_FALSE(PatchStagingEngine::currentIndexBlobOID(QStringLiteral("untracked.txt"), context, *runner));

    // Checks kind and path on the way and returns the detail text. If nothing is thrown, "no
    // error" makes the caller's comparison fail.
    const auto staleDetail = [&](const std::function<void()> &body) -> QString {
        try {
            body();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::staleIndex) << error.what();
            EXPECT_EQ(error.path(), QStringLiteral("f.txt"));
            return error.detail();
        }
        return QStringLiteral("no error");
    };
    const QString wrong(40, QLatin1Char('0'));
    EXPECT_EQ(staleDetail([&] { apply(document, {"+B"}, Mode::stage, wrong); }),
              QStringLiteral("Expected index blob ") + wrong + QStringLiteral(", found ") + *blob + QLatin1Char('.'));

    // The path left the index.
    repo.git({QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("--quiet"), QStringLiteral("f.txt")});
    EXPECT_EQ(staleDetail([&] { apply(document, {"+B"}, Mode::stage, *blob); }),
              QStringLiteral("Expected index blob ") + *blob + QStringLiteral(", found none."));
    // Puts the HEAD entry back, so that f.txt is in the index again for the next step.
    repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--"), QStringLiteral("f.txt")});

    // Without a guard git refuses a patch that no longer fits the index, and nothing changes.
    repo.writeFile(QStringLiteral("other.txt"), "a\nX\nc\nd\n");
    // -w stores the blob in the object database, so update-index can point f.txt at it without
    // touching the worktree file.
    const QString moved =
        repo.gitText({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("other.txt")});
    repo.git({QStringLiteral("update-index"), QStringLiteral("--cacheinfo"),
              QStringLiteral("100644,") + moved + QStringLiteral(",f.txt")});
    // Built from the earlier diff, this patch expects b on the second line, where the index now
    // has X.
    const QByteArray patch =
        PatchStagingEngine::buildPatch(document, 0, linesWithText(document, 0, {"-b"}), Mode::stage);
    const QString dryRun = staleDetail([&] {
        PatchStagingEngine::applyPatchUnlocked(patch, QStringLiteral("f.txt"), std::nullopt, Mode::stage, context,
                                               *runner);
    });
    EXPECT_TRUE(dryRun.contains(QStringLiteral("patch does not apply"))) << dryRun.toStdString();
    EXPECT_EQ(PatchStagingEngine::currentIndexBlobOID(QStringLiteral("f.txt"), context, *runner), moved);
}

TEST_F(PatchStagingEngineRepositoryTest, AppliesOnlyWhileHoldingTheMutationSlotAndAlwaysGivesItBack)
{
    using Mode = PatchStagingEngine::Mode;
    repo.writeFile(QStringLiteral("f.txt"), "a\nB\nc\nd\n");
    const DiffDocument document = diff();

    // Held through a pointer, so that the slot can be given back at a chosen moment by reset.
    auto held = std::make_unique<CommonDirCoordinator::MutationLock>(coordinator->lockMutation());
    // An exception that leaves a thread function ends the process, so it is carried over and
    // thrown again after the join.
    std::exception_ptr failure;
    std::thread staging([&] {
        try {
            apply(document, {"+B"}, Mode::stage);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Once the staging waits for the slot, nothing may have reached the index.
    EXPECT_TRUE(eventually([&] { return coordinator->mutationWaiterCount() == 1; }));
    // The checks made while the thread runs must not be ASSERTs: returning early would destroy a
    // joinable std::thread, which terminates the program.
    EXPECT_TRUE(repo.git({QStringLiteral("diff"), QStringLiteral("--cached")}).isEmpty()) << "applied without the slot";
    // Has to come before the join, since the thread is waiting for this very slot and would never
    // finish.
    held.reset();
    staging.join();
    if (failure)
        std::rethrow_exception(failure);
    EXPECT_FALSE(repo.git({QStringLiteral("diff"), QStringLiteral("--cached")}).isEmpty());
    EXPECT_FALSE(coordinator->isMutationActive());

    // A refused patch gives the slot back too.
    EXPECT_THROW(apply(document, {"+B"}, Mode::stage, QString(40, QLatin1Char('0'))), GitError);
    EXPECT_FALSE(coordinator->isMutationActive());
}
