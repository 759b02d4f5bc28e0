/*
 * Checks how a combined merge diff, with one marker column per parent, is rewritten into an
 * ordinary two-way diff against the first parent. The first four tests compare hand-written input
 * with the exact bytes expected. The last one takes real git diff-tree output for a merge, runs it
 * through isCombined, normalize and DiffParser::parse, and lets git apply judge it: the patch must
 * fit the first parent's tree and, for the full form, give the merge's tree.
 */
#include "Diff/CombinedDiffNormalizer.h"
#include "Diff/DiffParser.h"

#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <map>

using namespace brindlemoor;
using namespace brindlemoor::test;

TEST(CombinedDiffNormalizerTest, TwoWayDiffsPassUnchanged)
{
    // Even a line starting with "@@@ " must not make a "diff --git" section count as combined, so
    // the bytes come back as they went in.
    const QByteArray twoWay = "diff --git a/x b/x\n@@@ not combined\n@@ -1 +1 @@\n-a\n+b";
    EXPECT_FALSE(CombinedDiffNormalizer::isCombined(twoWay));
    EXPECT_EQ(CombinedDiffNormalizer::normalize(twoWay), twoWay);
}

TEST(CombinedDiffNormalizerTest, RewritesAgainstTheFirstParent)
{
    // Two parents give two marker columns, of which the first decides: "++x" and "+ y" are new to
    // the first parent and become "+", "--w" becomes "-w", and " +kept" was already there and
    // becomes context. " -only" is blank in the first column and "-" in the second, so it is in
    // neither the first parent nor the result and is dropped.
    const QByteArray input = "diff --cc src/a.c\n"
                             "index 1,2..3\n"
                             "--- a/src/a.c\n"
                             "+++ b/src/a.c\n"
                             "@@@ -10,4 -12,5 +10,5 @@@ func main()\n"
                             "++x\n"
                             "+ y\n"
                             " +kept from the first parent\n"
                             "--w\n"
                             " -only in the second parent\n"
                             "\\ No newline at end of file\n"
                             "  v\n"
                             "\n"
                             "\\ No newline at end of file\n"
                             "@@@x\n"
                             "diff --git a/plain b/plain\n"
                             "@@ -1 +1 @@\n"
                             "--stays\n"
                             "diff --combined last\n"
                             "@@@@ -1 -1 -1 +1 @@@@\n"
                             "  +three columns\n"
                             "-  gone";
    // The header keeps the first old range and the new range, so "-10,4 -12,5 +10,5" becomes
    // "-10,4 +10,5"; the counts are copied, not recounted from the lines. "@@@x" has no space
    // after the run and is read as a body line: two characters go as columns and the rest becomes
    // context. Four "@" mean three parents, so three columns go in the last section.
    const QByteArray expected = "diff --git a/src/a.c b/src/a.c\n"
                                "index 1,2..3\n"
                                "--- a/src/a.c\n"
                                "+++ b/src/a.c\n"
                                "@@ -10,4 +10,5 @@ func main()\n"
                                "+x\n"
                                "+y\n"
                                " kept from the first parent\n"
                                "-w\n"
                                // the second parent's line and its marker are in neither side
                                " v\n"
                                "\n"
                                "\\ No newline at end of file\n"
                                " @x\n"
                                "diff --git a/plain b/plain\n"
                                "@@ -1 +1 @@\n"
                                "--stays\n"
                                "diff --git a/last b/last\n"
                                "@@ -1 +1 @@\n"
                                " three columns\n"
                                "-gone";
    EXPECT_TRUE(CombinedDiffNormalizer::isCombined(input));
    EXPECT_EQ(CombinedDiffNormalizer::normalize(input).toStdString(), expected.toStdString());
}

TEST(CombinedDiffNormalizerTest, HunkHeadersWithoutRangesOrClosingRun)
{
    // With no old range in the header, "-0,0" is put in its place. A header without a closing run
    // is passed through as it stands, yet two columns are still removed after it, so "++b" becomes
    // "+b".
    const QByteArray input = "diff --cc f\n@@@ +1,2 @@@\n++a\n@@@ -3 +4 no closing run\n++b\n";
    EXPECT_EQ(CombinedDiffNormalizer::normalize(input),
              QByteArray("diff --git a/f b/f\n@@ -0,0 +1,2 @@\n+a\n@@@ -3 +4 no closing run\n+b\n"));
}

// Against the first parent some combined hunks hold no change at all; they, and sections left with no
// hunk, are not shown. Sections that never had hunks (binary files) stay.
TEST(CombinedDiffNormalizerTest, LeavesOutHunksAndFilesWithoutChangesAgainstTheFirstParent)
{
    // In the first hunk of "kept" all three lines are blank in the first column: "same" and "ours"
    // become context and "theirs" is dropped, so no change is left. The second hunk has a "-" and
    // a "+" there and stays. "unchanged" loses its only hunk and with it its header and index
    // line.
    const QByteArray input = "diff --cc kept\n"
                             "@@@ -1,2 -1,2 +1,2 @@@\n"
                             "  same\n"
                             " -theirs\n"
                             " +ours\n"
                             "@@@ -9 -9 +9 @@@\n"
                             "- old\n"
                             "++new\n"
                             "diff --cc unchanged\n"
                             "index 1,2..1\n"
                             "@@@ -1 -1 +1 @@@\n"
                             " -theirs\n"
                             " +ours\n"
                             "diff --cc picture.png\n"
                             "index 1,2..3\n"
                             "Binary files differ\n";
    EXPECT_EQ(CombinedDiffNormalizer::normalize(input).toStdString(),
              std::string("diff --git a/kept b/kept\n"
                          "@@ -9 +9 @@\n"
                          "-old\n"
                          "+new\n"
                          "diff --git a/picture.png b/picture.png\n"
                          "index 1,2..3\n"
                          "Binary files differ\n"));
}

// The normalised combined diff of a merge is a patch from the first parent to the merge: applied
// to the first parent's tree it gives the merge's tree.
TEST(CombinedDiffNormalizerTest, NormalizedMergeDiffTurnsTheFirstParentIntoTheMerge)
{
    // Lines 2 (changed on both sides and resolved by hand), 10 (main only), 20 (side only) and a
    // line added by the merge, each far enough from the others to make its own hunk.
    const auto content = [](const std::map<int, QByteArray> &changes) {
        QByteArray text;
        for (int i = 1; i <= 30; ++i) {
            const auto found = changes.find(i);
            text += (found == changes.end() ? QByteArray::number(i) : found->second) + '\n';
        }
        return text;
    };
    TestRepository repo = TestRepository::init();
    repo.commitFile(QStringLiteral("f.txt"), content({}), QStringLiteral("base"));
    const QString base = repo.currentBranch();
    repo.createBranch(QStringLiteral("side"));
    repo.checkout(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("f.txt"), content({{2, "2 side"}, {20, "20 side"}}), QStringLiteral("side"));
    repo.checkout(base);
    repo.commitFile(QStringLiteral("f.txt"), content({{2, "2 main"}, {10, "10 main"}}), QStringLiteral("main"));
    (void)repo.gitAllowingFailure({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("side")});
    repo.writeFile(QStringLiteral("f.txt"), content({{2, "2 merged"}, {10, "10 main"}, {20, "20 side"}}) + "extra\n");
    repo.commitAll(QStringLiteral("merge"));

    for (const QString &form : {QStringLiteral("-c"), QStringLiteral("--cc")}) {
        SCOPED_TRACE(form.toStdString());
        const QByteArray combined = repo.git({QStringLiteral("diff-tree"), QStringLiteral("--no-commit-id"), form,
                                              QStringLiteral("-p"), QStringLiteral("HEAD")});
        ASSERT_TRUE(CombinedDiffNormalizer::isCombined(combined));
        const QByteArray normalized = CombinedDiffNormalizer::normalize(combined);
        const DiffDocument document = DiffParser::parse(normalized);
        ASSERT_EQ(document.files.size(), 1);
        EXPECT_EQ(document.files[0].newPath, QStringLiteral("f.txt"));

        // A worktree at the first parent takes the patch.
        TestRepository check = repo.addWorktree(form == QStringLiteral("-c") ? QStringLiteral("check-c")
                                                                           : QStringLiteral("check-cc"));
        // The merge was made on the base branch, so HEAD^1 is the "main" commit. The hard reset
        // brings both index and files to its tree, which "apply --index" needs, as it wants the
        // two to agree.
        check.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet"),
                   QStringLiteral("HEAD^1")});
        const GitOutput applied =
            check.gitAllowingFailure({QStringLiteral("apply"), QStringLiteral("--index")}, normalized);
        // The patch also went into the index, so write-tree gives the id of the patched tree;
        // equal ids mean equal contents.
        const QString tree = check.gitText({QStringLiteral("write-tree")});
        EXPECT_EQ(applied.exitCode, 0) << applied.err.constData() << normalized.constData();
        // "--cc" leaves out the hunks where the merge took one side whole; "-c" shows them all.
        if (form == QStringLiteral("-c")) {
            EXPECT_EQ(tree, repo.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}));
        }
    }
}
