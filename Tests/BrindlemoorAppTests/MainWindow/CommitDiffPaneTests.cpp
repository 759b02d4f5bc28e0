// The commit diff pane on a real repository: an image file shows the image comparison until the raw
// diff is asked for, the files that show their text diff instead, the split header's titles, review
// marks working in both layouts without staging, the layout picker, and the pane rendered.

#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Diff/DiffParser.h"
#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/ImageDiffView.h"
#include "DiffViews/SideBySideDiffView.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Drives one commit diff pane over a real repository and checks which of its child views is
// current after each call. SetUp makes two commits, the second changing an image and adding a text
// file, and commitDiff parses git's output for that second commit into the document handed to
// showDiff. What showDiff changes is checked at once. Image decoding and changes made through the
// working copy state reach the views in later turns of the event loop, so those checks wait with
// eventually.
class CommitDiffPaneTest : public test::ShownRepositoryFixture {
protected:
    void SetUp() override
    {
        // The image is 48 by 32 here and 64 by 64 in the next commit, so the second commit has a
        // picture on both sides and the decoded size tells which side was read.
        repository.commitFile(QStringLiteral("logo.png"), test::pngBytes({48, 32}, QColor(0x30, 0x80, 0xe0)), QStringLiteral("logo"));
        repository.writeFile(QStringLiteral("notes.txt"), "one\ntwo\n");
        repository.writeFile(QStringLiteral("logo.png"), test::pngBytes({64, 64}, QColor(0xe0, 0x60, 0x30)));
        repository.git({QStringLiteral("add"), QStringLiteral("-A")});
        repository.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("warmer")});
        // Read after the second commit, so it names the one that touches both files. The
        // repository is complete before show(), and the pane comes last because it is built from
        // the state.
        head = repository.headOid();
        ShownRepositoryFixture::show();
        pane.reset(makeCommitDiffPane(*state, nullptr));
        pane->resize(760, 480);
    }
    [[nodiscard]] DiffDocument commitDiff(const QStringList &paths) const
    {
        // The empty --format drops the commit message, so the parser gets the patch alone, and
        // --no-color keeps escape codes out of it. What follows -- is taken as paths, which limits
        // the patch to those files.
        return DiffParser::parse(repository.git(QStringList{QStringLiteral("show"), QStringLiteral("--format="),
                                                            QStringLiteral("--no-color"), head, QStringLiteral("--")}
                                                + paths));
    }
    // The pane keeps its views in a stacked layout, so the current widget is the view a person
    // would see.
    [[nodiscard]] QWidget *shown() const { return pane->findChild<QStackedLayout *>()->currentWidget(); }
    template <class View>
    [[nodiscard]] View *view() const
    {
        // Finds a view whether or not it is the current one, so a test compares the result with
        // shown() to learn which view is in front.
        return pane->findChild<View *>();
    }

    QString head;
    // As a member of the derived fixture it is destroyed before the members of the base fixture.
    std::unique_ptr<CommitDiffPane> pane;
};

TEST_F(CommitDiffPaneTest, ImageFileShowsTheComparisonUntilItsRawDiffIsAsked)
{
    const DiffDocument document = commitDiff({QStringLiteral("logo.png")});
    pane->showDiff(document, head, QStringLiteral("logo.png"), std::nullopt);
    auto *images = view<ImageDiffPane>();
    ASSERT_EQ(shown(), images);
    // The comparison may still be null right after showDiff, so the condition tests the pointer
    // before asking whether decoding is done.
    ASSERT_TRUE(eventually([&] { return images->comparison() && images->comparison()->isDecoded(); }));
    EXPECT_TRUE(images->comparison()->isComparable());
    EXPECT_EQ(images->comparison()->decodedNew()->pixelSize, QSize(64, 64));

    QPushButton *raw = nullptr;
    // The button is found by its visible text, so a changed label leaves raw null and stops the
    // test before the click.
    for (QPushButton *button : images->comparison()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Raw Diff"))
            raw = button;
    }
    ASSERT_NE(raw, nullptr);
    raw->click();
    EXPECT_EQ(shown(), view<CoreTextDiffView>());
    ASSERT_NE(view<CoreTextDiffView>()->document(), nullptr);
    // The text view must hold the very patch that was passed in, not merely be in front.
    EXPECT_EQ(view<CoreTextDiffView>()->document()->rawBuffer, document.rawBuffer);
    // The same file keeps its text diff, in either layout.
    pane->showDiff(document, head, QStringLiteral("logo.png"), std::nullopt);
    // The choice of the raw diff outlives a second showDiff with the same commit and path.
    EXPECT_EQ(shown(), view<CoreTextDiffView>());
    state->workingCopy().setDiffLayoutMode(DiffLayoutMode::sideBySide);
    EXPECT_TRUE(eventually([&] { return shown() == view<SideBySideDiffView>(); }));
    // Another commit's image is compared again.
    pane->showDiff(document, QString(head).replace(0, 1, QLatin1Char(head[0] == QLatin1Char('a') ? 'b' : 'a')),
                   QStringLiteral("logo.png"), std::nullopt);
    // Only the first hex digit of the id was changed, to b if it was a and to a otherwise, so 3f…
    // becomes af… and differs from head in every case. The commit need not exist, since just the
    // choice of view is checked.
    EXPECT_EQ(shown(), images);
}

TEST_F(CommitDiffPaneTest, OtherFilesShowTheirTextDiff)
{
    // The image rows each break one condition for the comparison: a diff with content, a single
    // file in it, a commit and a path. An empty document and a missing one are separate rows
    // because showDiff takes an optional.
    const struct {
        const char *name;
        std::optional<DiffDocument> document;
        QString commit;
        std::optional<QString> path;
    } cases[] = {
        {"text file", commitDiff({QStringLiteral("notes.txt")}), head, QStringLiteral("notes.txt")},
        {"empty diff of an image", DiffDocument{}, head, QStringLiteral("logo.png")},
        {"no diff yet", std::nullopt, head, QStringLiteral("logo.png")},
        {"two files", commitDiff({QStringLiteral("logo.png"), QStringLiteral("notes.txt")}), head,
         QStringLiteral("logo.png")},
        {"no commit", commitDiff({QStringLiteral("logo.png")}), QString(), QStringLiteral("logo.png")},
        {"no path", commitDiff({QStringLiteral("logo.png")}), head, std::nullopt},
    };
    // One pane serves all rows in turn, so each row also runs with what the previous one left
    // behind.
    for (const auto &c : cases) {
        pane->showDiff(c.document, c.commit, c.path, std::nullopt);
        EXPECT_EQ(shown(), view<CoreTextDiffView>()) << c.name;
        // The image pane must also stay idle behind the text view, with no load running for a
        // picture that is not shown.
        EXPECT_FALSE(view<ImageDiffPane>()->isLoading()) << c.name;
    }
}

TEST_F(CommitDiffPaneTest, SplitTitlesAndReviewMarksWithoutStaging)
{
    const DiffDocument document = commitDiff({QStringLiteral("notes.txt")});
    // Makes sure head is a full id, so that the seven characters expected in the title below are
    // really a shortening.
    ASSERT_EQ(head.size(), 40);
    pane->showDiff(document, head, QStringLiteral("notes.txt"), std::nullopt);
    auto *unified = view<CoreTextDiffView>();
    auto *split = view<SideBySideDiffView>();
    EXPECT_EQ(shown(), unified);
    // A review mark is keyed by the hunk's content hash. first() needs a hunk to exist, and the
    // newly added two-line file gives one.
    const QString hash = document.hunks.first().contentHash;
    ASSERT_TRUE(unified->stagingReview().handles(DiffStagingReview::Request::toggleHunkReviewed));
    unified->stagingReview().requestToggleReviewed(hash);
    // The state holds the mark as soon as the request returns, while the view gets it later, hence
    // the wait on the next line.
    EXPECT_TRUE(state->workingCopy().reviewedContentHashes->contains(hash));
    EXPECT_TRUE(eventually([&] { return unified->stagingReview().reviewedContentHashes().contains(hash); }));

    // The view renders what the state changed at the next turn of the event loop.
    state->workingCopy().setDiffLayoutMode(DiffLayoutMode::sideBySide);
    ASSERT_TRUE(eventually([&] { return shown() == split; }));
    EXPECT_EQ(split->oldTitle(), QStringLiteral("Parent"));
    EXPECT_EQ(split->newTitle(), head.left(7));
    // The mark was set through the unified view, so finding it here shows that both layouts read
    // the same set in the state.
    EXPECT_TRUE(split->stagingReview().reviewedContentHashes().contains(hash));
    ASSERT_TRUE(split->stagingReview().handles(DiffStagingReview::Request::toggleHunkReviewed));
    split->stagingReview().requestToggleReviewed(hash);
    // The same request on a marked hunk takes the mark away again.
    EXPECT_FALSE(state->workingCopy().reviewedContentHashes->contains(hash));
    EXPECT_TRUE(eventually([&] { return !split->stagingReview().reviewedContentHashes().contains(hash); }));
    // Both views must refuse staging in every form, since the hunks belong to a commit and not to
    // the working copy.
    for (const bool staging : {unified->stagingReview().canStageHunks(), unified->stagingReview().canDiscardHunks(), unified->stagingReview().isStagedMode(),
                               split->stagingReview().canStageHunks(), split->stagingReview().canDiscardHunks(), split->stagingReview().isStagedMode()})
        EXPECT_FALSE(staging);
    EXPECT_FALSE(unified->stagingReview().handles(DiffStagingReview::Request::stageOrUnstageHunk) ||
                 split->stagingReview().handles(DiffStagingReview::Request::stageOrUnstageHunk));

    pane->showDiff(document, QString(), QStringLiteral("notes.txt"), std::nullopt);
    // Without a commit id there is nothing to shorten, so the title falls back to a plain word.
    EXPECT_EQ(split->newTitle(), QStringLiteral("Commit"));
}

TEST_F(CommitDiffPaneTest, LayoutPickerFollowsAndSwitchesTheState)
{
    // Made without a parent, so the unique_ptr is its sole owner.
    const std::unique_ptr<QWidget> picker(makeDiffLayoutPicker(*state, nullptr));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Diff layout"));
    QToolButton *unified = nullptr;
    QToolButton *split = nullptr;
    // Any button not called Split lands in unified, which is why the text of that one is checked
    // afterwards.
    for (QToolButton *segment : picker->findChildren<QToolButton *>())
        (segment->text() == QStringLiteral("Split") ? split : unified) = segment;
    ASSERT_TRUE(unified && split);
    EXPECT_EQ(unified->text(), QStringLiteral("Unified"));
    EXPECT_TRUE(unified->isChecked());
    split->click();
    EXPECT_EQ(state->workingCopy().diffLayoutMode.get(), DiffLayoutMode::sideBySide);
    EXPECT_TRUE(split->isChecked());
    state->workingCopy().setDiffLayoutMode(DiffLayoutMode::unified);
    // The click changed the state at once, but in the other direction the picker follows the state
    // later, so this check waits.
    EXPECT_TRUE(eventually([&] { return unified->isChecked(); }));
}

TEST_F(CommitDiffPaneTest, RendersTheImageComparisonAndTheSplitDiff)
{
    pane->showDiff(commitDiff({QStringLiteral("logo.png")}), head, QStringLiteral("logo.png"), std::nullopt);
    ASSERT_TRUE(eventually([&] {
        const ImageDiffView *comparison = view<ImageDiffPane>()->comparison();
        return comparison && comparison->isDecoded();
    }));
    EXPECT_EQ(test::saveScreens(*pane, QStringLiteral("commit-diff-image"), QSize(760, 480)).size(), 2);
    EXPECT_EQ(test::saveScreens(*pane, QStringLiteral("commit-diff-image-narrow"), QSize(300, 220)).size(), 2);
    // Checked right after the 300 by 220 capture, since it is the narrow width that folds the
    // modes into a menu.
    EXPECT_TRUE(view<ImageDiffPane>()->comparison()->modesAsMenu());

    state->workingCopy().setDiffLayoutMode(DiffLayoutMode::sideBySide);
    pane->showDiff(commitDiff({QStringLiteral("notes.txt")}), head, QStringLiteral("notes.txt"), std::nullopt);
    // No wait is needed here: the mode was set before showDiff, which already picks the view for
    // it.
    ASSERT_EQ(shown(), view<SideBySideDiffView>());
    EXPECT_EQ(test::saveScreens(*pane, QStringLiteral("commit-diff-split"), QSize(760, 480)).size(), 2);
    EXPECT_EQ(test::saveScreens(*pane, QStringLiteral("commit-diff-split-narrow"), QSize(300, 220)).size(), 2);
}

} // namespace
} // namespace brindlemoor
