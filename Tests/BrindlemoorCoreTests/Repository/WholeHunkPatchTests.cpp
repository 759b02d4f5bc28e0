/*
 * Checks how a patch is cut out of a parsed diff: the header of one file is copied, followed by
 * the selected hunks, byte for byte. The diff text is joined from separate constants, so the
 * expected patch can be put together from the same pieces. Selections that cannot give a text
 * patch for a single file must raise an invalidPatch error with a fitting message.
 */
#include "Repository/WholeHunkPatch.h"

#include "Diff/DiffParser.h"
#include "Git/GitCommandResult.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// a.txt's header and its three chunks, a binary file and c.txt: each part written once.
const QByteArray aHeader = "diff --git a/a.txt b/a.txt\n"
                           "index 1111111..2222222 100644\n"
                           "--- a/a.txt\n"
                           "+++ b/a.txt\n";
// The added line ends in \r\n and the others in \n, so a cut that evened out line endings would be
// noticed.
const QByteArray aFirstChunk = "@@ -1,2 +1,2 @@\n"
                               "-one\n"
                               "+ONE\r\n"
                               " two\n";
const QByteArray aSecondChunk = "@@ -10,2 +10,2 @@\n"
                                " ten\n"
                                "-eleven\n"
                                "+ELEVEN\n";
// The marker in the last line belongs to the hunk although the @@ counts leave it out. It has to
// be copied along, or the patch would describe a file with a final newline.
const QByteArray aThirdChunk = "@@ -20 +20 @@\n"
                               "-twenty\n"
                               "+TWENTY\n"
                               "\\ No newline at end of file\n";
const QByteArray binaryFile = "diff --git a/b.bin b/b.bin\n"
                              "index 1111111..2222222 100644\n"
                              "Binary files a/b.bin and b/b.bin differ\n";
const QByteArray cFile = "diff --git a/c.txt b/c.txt\n"
                         "index 1111111..2222222 100644\n"
                         "--- a/c.txt\n"
                         "+++ b/c.txt\n"
                         "@@ -1 +1 @@\n"
                         "-c\n"
                         "+C\n";
// Hunk indices run through the whole document: 0 to 2 lie in a.txt, the binary file adds none, and
// 3 lies in c.txt.
const QByteArray twoFiles = aHeader + aFirstChunk + aSecondChunk + aThirdChunk + binaryFile + cFile;

QString invalidPatchText(const DiffDocument &document, const QList<qint64> &indices)
{
    try {
        (void)wholeHunkPatch(document, indices);
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::invalidPatch);
        return error.message();
    }
    // Callers compare this with a real message, so a selection that is wrongly accepted shows up
    // as a mismatch.
    return QStringLiteral("<no error>");
}

} // namespace

TEST(WholeHunkPatchTest, CopiesHeaderAndSelectedHunksInFileOrder)
{
    const DiffDocument document = DiffParser::parse(twoFiles);
    ASSERT_EQ(document.hunks.size(), 4);
    // The selection 2, 0, 2 is neither sorted nor unique, yet gives hunk 0 and then hunk 2, each
    // once. Hunk 1 is left out and the @@ line of hunk 2 stays as it was.
    EXPECT_EQ(wholeHunkPatch(document, {2, 0, 2}), QByteArray(aHeader + aFirstChunk + aThirdChunk));
}

TEST(WholeHunkPatchTest, RefusesSelectionsThatCannotBeCut)
{
    const DiffDocument document = DiffParser::parse(twoFiles);
    DiffDocument truncated = document;
    truncated.truncatedAtBytes = 100;
    const DiffDocument modeOnly = DiffParser::parse("diff --git a/run.sh b/run.sh\n"
                                                    "old mode 100644\n"
                                                    "new mode 100755\n");
    // A pure mode change has no hunks, so index 0 would already be out of bounds. The empty hunk
    // added here, and to the binary diff below, gets the selection past that check to the one
    // being tested.
    DiffDocument fakeHunk = modeOnly;
    fakeHunk.hunks.append(DiffHunkDescriptor{});
    const DiffDocument binary = DiffParser::parse(binaryFile);
    DiffDocument binaryHunk = binary;
    binaryHunk.hunks.append(DiffHunkDescriptor{});

    EXPECT_EQ(invalidPatchText(document, {}), QStringLiteral("No chunk selected."));
    EXPECT_EQ(invalidPatchText(truncated, {0}),
              QStringLiteral("The diff was cut at the read limit; chunks cannot be extracted from it."));
    // The document has four hunks, so 4 is the first index past the end.
    EXPECT_EQ(invalidPatchText(document, {4}), QStringLiteral("Chunk index out of bounds."));
    // One bad index refuses the whole selection, even beside the valid 0.
    EXPECT_EQ(invalidPatchText(document, {-1, 0}), QStringLiteral("Chunk index out of bounds."));
    EXPECT_EQ(invalidPatchText(document, {0, 3}),
              QStringLiteral("Chunks of several files cannot be stashed as one chunk selection."));
    EXPECT_EQ(invalidPatchText(binaryHunk, {0}), QStringLiteral("Binary files have no text chunks."));
    EXPECT_EQ(invalidPatchText(fakeHunk, {0}), QStringLiteral("The diff of run.sh has no text chunks."));
}
