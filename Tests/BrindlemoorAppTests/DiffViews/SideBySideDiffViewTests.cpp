// The split view on diffs made by real git: the synchronous and background builds around 4,000
// lines with a stale build dropped, the reading position kept across a new model, the scroll dead
// band, the summary, the row menu and pills, the staging and review selection shared with the unified
// view, the accessibility tree equal to the unified view's, the background colouring, and the view
// rendered.

#include "DiffViews/SideBySideDiffView.h"
#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/DiffViewTestSupport.h"

#include "State/StateTestSupport.h"

#include "ScreenCapture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::menuTitles;
using Side = SideBySideDiffView::Side;

// A new file whose diff document has exactly `lineCount` lines.
DiffDocument newFileDiff(qint64 lineCount, const QByteArray &tag = "x")
{
    // The commit of another file gives the repository a HEAD, against which big.txt is entirely
    // new.
    auto repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("keep.txt"), "k\n", QStringLiteral("Start"));
    // Staging is needed because git diff leaves out untracked files. Each call overwrites and
    // restages the same file, so the second diff holds only the second content.
    auto diffWith = [&](int fileLines) {
        QByteArray text;
        for (int k = 0; k < fileLines; ++k)
            text += tag + QByteArray::number(k) + "\n";
        repository.writeFile(QStringLiteral("big.txt"), text);
        repository.git({QStringLiteral("add"), QStringLiteral("big.txt")});
        return test::gitDiff(repository, {QStringLiteral("--cached")});
    };
    // A one-line file shows how many lines git adds around the content. With the six header lines
    // of a new file, a document of 4000 lines needs a file of 3994.
    const qint64 overhead = diffWith(1).lineCount() - 1;
    DiffDocument document = diffWith(int(lineCount - overhead));
    // The exact length matters to callers that test the threshold, so a wrong measurement is
    // reported here.
    EXPECT_EQ(document.lineCount(), lineCount);
    return document;
}

// The last row that pairs a removed line with an added one; -1 when there is none.
qsizetype lastModifiedRow(const SideBySideDiffView &view)
{
    // The scan runs to the end without stopping, so with several changes the last one wins.
    // Callers check for -1 before using the result as an index.
    qsizetype modified = -1;
    for (qsizetype k = 0; k < view.rows().size(); ++k) {
        if (view.rows()[k].kind == SideBySideRowKind::modified)
            modified = k;
    }
    return modified;
}

// Counts modelApplied to tell a build on the spot from one in the background: the former has
// raised the count by the time setDocument returns.
TEST(SideBySideDiffViewBuild, ThresholdAndStaleBuilds)
{
    SideBySideDiffView view;
    int applied = 0;
    QObject::connect(&view, &SideBySideDiffView::modelApplied, [&] { ++applied; });
    view.setDocument(newFileDiff(4000));
    EXPECT_EQ(applied, 1); // on the spot
    // One row for each of the 3994 added lines and one for the chunk header; the other header
    // lines of the diff get no row.
    EXPECT_EQ(view.rows().size(), 3994 + 1);

    // Different tags and lengths keep the two documents unequal and let the row count show which
    // one was applied.
    const DiffDocument first = newFileDiff(4001, "a");
    const DiffDocument second = newFileDiff(4500, "b");
    view.setDocument(first);
    EXPECT_EQ(applied, 1); // built in the background; the old rows stay meanwhile
    EXPECT_EQ(view.rows().size(), 3994 + 1);
    // Replaces the document while the first build may still be running, which makes that build
    // stale.
    view.setDocument(second);
    ASSERT_TRUE(eventually([&] { return applied == 2; }));
    const qsizetype secondRows = view.rows().size();
    // The second document gives 4494 added lines and a chunk header, 4495 rows. The first would
    // have given 3996, so the number proves which build arrived.
    EXPECT_EQ(secondRows, 4500 - 5);
    // The first build finishing later is never applied.
    view.setDocument(newFileDiff(10));
    EXPECT_EQ(applied, 3);
    // Ten lines hold four added lines, and the chunk header makes five rows.
    EXPECT_EQ(view.rows().size(), 5);

    // Setting an equal document changes nothing.
    view.setDocument(newFileDiff(10));
    // The document comes from a new repository, yet its text is the same because git's blob hashes
    // depend on content alone. Equality therefore goes by value, and no model is applied again.
    EXPECT_EQ(applied, 3);
}

TEST(SideBySideDiffViewScroll, DeadBandAndKeptReadingPosition)
{
    auto repository = test::repositoryWithChange(QStringLiteral("f.txt"), test::numberedLines(400),
                                                 test::numberedLines(400).replace("line 200\n", "line 200 changed\n"));
    SideBySideDiffView view;
    AppPreferences preferences;
    view.resize(700, 300);
    view.show();
    view.setDocument(test::gitDiff(repository, {QStringLiteral("-U200")}));
    SideBySideColumnView &left = view.column(Side::oldSide);
    SideBySideColumnView &right = view.column(Side::newSide);
    // An offset of 0.4 away from the other column is within the dead band and is not passed on,
    // which keeps rounding differences from bouncing between the columns.
    left.setVerticalOffset(0.4);
    EXPECT_EQ(right.verticalOffset(), 0);
    right.horizontalScrollBar()->setValue(0);
    // The step is only 0.2, but the right column still stands at 0 and so differs by 0.6. The band
    // is measured between the columns, not against the last position.
    left.setVerticalOffset(0.6);
    EXPECT_EQ(right.verticalOffset(), 0.6);
    left.setVerticalOffset(300);
    EXPECT_EQ(right.verticalOffset(), 300);

    // Staging changes the document; the next model keeps the position.
    repository.writeFile(QStringLiteral("f.txt"), test::numberedLines(400).replace("line 201\n", "line 201 changed\n"));
    view.setDocument(test::gitDiff(repository, {QStringLiteral("-U200")}));
    EXPECT_EQ(left.verticalOffset(), 300);
    EXPECT_EQ(right.verticalOffset(), 300);
}

// A pane hands the split view the unified view's selection: what the owner sets once, both show, and
// a request from either reaches the owner only while it takes that kind.
TEST(SideBySideDiffViewText, SharesTheUnifiedViewsSelection)
{
    auto repository = test::repositoryWithChange(QStringLiteral("f.c"), "int a;\nint gone;\n", "int a;\nint b;\n");
    CoreTextDiffView unified;
    SideBySideDiffView split;
    // The object belongs to the unified view and the split view only refers to it, so `unified` is
    // declared first and outlives `split`.
    DiffStagingReview &review = unified.stagingReview();
    split.setStagingReview(review);
    split.setDocument(test::gitDiff(repository));
    QList<qint64> staged;
    QObject::connect(&review, &DiffStagingReview::stageOrUnstageHunkRequested, [&](qint64 h) { staged.append(h); });
    // No request kind has been declared as handled yet, so this one must be dropped before it
    // reaches the signal.
    review.request(DiffStagingReview::Request::stageOrUnstageHunk, 0);
    EXPECT_TRUE(staged.isEmpty());

    // From here the owner takes this kind, so the same request now gets through.
    review.setHandledRequests(DiffStagingReview::Request::stageOrUnstageHunk);
    review.setCanStageHunks(true);
    review.setStagedMode(true);
    // Compares addresses: the split view must use the very same object, as a copy would miss later
    // changes by the owner.
    EXPECT_EQ(&split.stagingReview(), &review);
    const qsizetype modified = lastModifiedRow(split);
    ASSERT_GE(modified, 0);
    auto menu = split.hunkMenu(modified, Side::newSide);
    ASSERT_FALSE(menu->actions().isEmpty());
    // Staged mode was set through the unified view's object, and the split view's menu wording
    // follows it.
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Unstage Chunk"));
    menu->actions().first()->trigger();
    // The chunk index counts from 0. The list holds one entry, so the early request was not kept
    // and delivered later.
    EXPECT_EQ(staged, QList<qint64>{0});
}

// A reader's view of a diff list: each child's role and name, a chunk's buttons after its name.
QStringList accessibleTree(QWidget &view)
{
    // Roles are written as numbers, which is enough for comparing two trees and shows a difference
    // as plain text when the comparison fails.
    QStringList tree;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    if (!list)
        return tree;
    tree.append(QString::number(int(list->role())));
    for (int k = 0; k < list->childCount(); ++k) {
        QAccessibleInterface *row = list->child(k);
        if (!row) {
            // A missing child is recorded instead of skipped, so that a gap in one tree cannot
            // line up with a shorter other tree.
            tree.append(QStringLiteral("missing"));
            continue;
        }
        // Screen readers walk in both directions, so the index and the parent of a child have to
        // lead back to where it was found.
        EXPECT_EQ(list->indexOfChild(row), k);
        EXPECT_EQ(row->parent(), list);
        QString entry = QString::number(int(row->role())) + QLatin1Char(' ') + row->text(QAccessible::Name);
        for (int b = 0; b < row->childCount(); ++b)
            entry += QStringLiteral(" [") + row->child(b)->text(QAccessible::Name) + QLatin1Char(']');
        tree.append(entry);
    }
    return tree;
}

TEST(SideBySideDiffViewAccessibility, GivesTheUnifiedViewsTree)
{
    auto twoChunks = test::repositoryWithChange(QStringLiteral("f.c"), test::numberedLines(30),
                                                test::numberedLines(30).replace("line 3\n", "line three\n")
                                                    .replace("line 27\n", "line 27\nline 27b\n"));
    // Neither version ends in a newline, so git adds its marker line after both the removed and
    // the added line.
    auto noNewline = test::repositoryWithChange(QStringLiteral("n.txt"), "a\nb", "a\nc");
    auto twoFiles = test::repositoryWithChange(QStringLiteral("one.txt"), "1\n", "one\n");
    twoFiles.writeFile(QStringLiteral("two.txt"), "2\n");
    // An untracked file would not show up in the diff, and the comparison with HEAD below then
    // covers the staged two.txt along with the unstaged one.txt.
    twoFiles.git({QStringLiteral("add"), QStringLiteral("two.txt")});
    const struct {
        const char *name;
        DiffDocument document;
    } cases[] = {{"two chunks", test::gitDiff(twoChunks)},
                 {"no newline at the end", test::gitDiff(noNewline)},
                 {"two files", test::gitDiff(twoFiles, {QStringLiteral("HEAD")})}};
    for (const auto &item : cases) {
        CoreTextDiffView unified;
        SideBySideDiffView split;
        DiffStagingReview &review = unified.stagingReview();
        split.setStagingReview(review);
        // The buttons are part of the tree, so these settings decide what is compared; both views
        // read them from the one shared object.
        review.setHandledRequests(DiffStagingReview::Request::stageOrUnstageHunk | DiffStagingReview::Request::discardHunk |
                                  DiffStagingReview::Request::toggleHunkReviewed);
        review.setCanStageHunks(true);
        review.setCanDiscardHunks(true);
        for (QWidget *view : {static_cast<QWidget *>(&unified), static_cast<QWidget *>(&split)}) {
            view->resize(900, 2000);
            view->show();
        }
        unified.setDocument(item.document);
        split.setDocument(item.document);
        const QStringList tree = accessibleTree(unified);
        // Two empty trees would be equal too, so the unified view's tree must first prove to have
        // content.
        ASSERT_GT(tree.size(), 3) << item.name;
        EXPECT_EQ(accessibleTree(split), tree) << item.name;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(&split)->text(QAccessible::Name).startsWith(QStringLiteral("Diff")))
            << item.name;
    }

    // A chunk's stage button stages that chunk from the split view and sits on its pill.
    CoreTextDiffView unified;
    SideBySideDiffView split;
    DiffStagingReview &review = unified.stagingReview();
    split.setStagingReview(review);
    review.setHandledRequests(DiffStagingReview::Request::stageOrUnstageHunk);
    review.setCanStageHunks(true);
    split.resize(900, 600);
    split.show();
    split.setDocument(test::gitDiff(twoChunks));
    QList<qint64> staged;
    QObject::connect(&review, &DiffStagingReview::stageOrUnstageHunkRequested, [&](qint64 hunk) { staged.append(hunk); });
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&split);
    QAccessibleInterface *chunk = nullptr;
    // Chunks are the children with the grouping role; the search stops at the first, which is
    // chunk 0.
    for (int k = 0; k < list->childCount() && !chunk; ++k)
        if (list->child(k)->role() == QAccessible::Grouping)
            chunk = list->child(k);
    ASSERT_NE(chunk, nullptr);
    // The stage button is taken by position as the chunk's last child, and the name check below
    // confirms the choice.
    QAccessibleInterface *stage = chunk->child(chunk->childCount() - 1);
    // The spoken name counts chunks from 1, while the request it triggers carries the index 0.
    EXPECT_EQ(stage->text(QAccessible::Name), QStringLiteral("Stage chunk 1"));
    EXPECT_TRUE(chunk->rect().contains(stage->rect())) << "the button lies on its chunk's row";
    stage->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(staged, QList<qint64>{0});

    // The chunk jumps scroll a chunk header to the top, as far as the columns scroll.
    split.resize(900, 120);
    // At a height of 120 the rows no longer fit, which gives the columns room to scroll; the
    // resize must be processed before the jumps use the new range.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->actionInterface()->actionNames(), (QStringList{QStringLiteral("Next Chunk"), QStringLiteral("Previous Chunk")}));
    const SideBySideColumnView &column = split.column(Side::newSide);
    // Rounds to the nearest row, so an offset slightly short of a row's top still counts as that
    // row.
    const auto topRow = [&] { return qsizetype(std::floor(column.verticalOffset() / split.lineHeight() + 0.5)); };
    list->actionInterface()->doAction(QStringLiteral("Next Chunk"));
    ASSERT_GT(topRow(), 0);
    // Index 1 is the second chunk, reached from the top with a single jump.
    EXPECT_EQ(split.rows()[topRow()].hunkIndex, 1);
    list->actionInterface()->doAction(QStringLiteral("Previous Chunk"));
    EXPECT_EQ(topRow(), 0);
}

// Follows one changed line through the summary, the row menu and the pills. The handlers write
// into one shared list, so a request too many shows up as well as a wrong one.
TEST(SideBySideDiffViewText, SummaryMenuAndPills)
{
    auto repository = test::repositoryWithChange(QStringLiteral("f.c"), "int a;\nint gone;\n", "int a;\nint b;\n");
    SideBySideDiffView view;
    EXPECT_EQ(view.summaryText(), QString());
    view.setDocument(test::gitDiff(repository));
    // The removed count is written with a true minus sign, not a hyphen.
    EXPECT_EQ(view.summaryText(), QStringLiteral("1 chunk  +1  −1"));

    QStringList events;
    using Request = DiffStagingReview::Request;
    DiffStagingReview &review = view.stagingReview();
    review.setHandledRequests(Request::stageOrUnstageHunk | Request::stashHunk | Request::discardHunk |
                              Request::toggleHunkReviewed);
    QObject::connect(&review, &DiffStagingReview::stageOrUnstageHunkRequested,
                     [&](qint64 h) { events.append(QStringLiteral("stage %1").arg(h)); });
    QObject::connect(&review, &DiffStagingReview::stashHunkRequested, [&](qint64) { events.append(QStringLiteral("stash")); });
    QObject::connect(&review, &DiffStagingReview::discardHunkRequested,
                     [&](qint64) { events.append(QStringLiteral("discard")); });
    QObject::connect(&review, &DiffStagingReview::toggleHunkReviewedRequested,
                     [&](const QString &) { events.append(QStringLiteral("review")); });
    review.setStagedMode(true);
    review.setCanStageHunks(true);
    review.setCanDiscardHunks(true);
    // Reviewed chunks are remembered by the hash of their content and not by index; this one
    // matches, so the menu offers to take the mark back.
    review.setReviewedContentHashes({view.document()->hunks[0].contentHash});
    const qsizetype modified = lastModifiedRow(view);
    ASSERT_GE(modified, 0);
    // The side matters for the last item: on a modified row each column has its own text to copy.
    auto menu = view.hunkMenu(modified, Side::oldSide);
    EXPECT_EQ(menuTitles(menu.get()),
              (QStringList{QStringLiteral("Unstage Chunk"), QStringLiteral("Stash Chunk…"), QStringLiteral("-"),
                           QStringLiteral("Discard Chunk…"), QStringLiteral("-"), QStringLiteral("Mark Chunk as Not Reviewed"),
                           QStringLiteral("-"), QStringLiteral("Copy Line")}));
    menu->actions().last()->trigger();
    // The old column's text arrives without the diff's leading minus sign and without a line
    // break.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("int gone;"));

    // The pills read Review, Discard Chunk, Unstage Chunk from left to right; a click acts on the one hit.
    view.resize(800, 300);
    view.show();
    SideBySideColumnView &right = view.column(Side::newSide);
    const auto pills = right.pills(0, true);
    ASSERT_EQ(pills.size(), 3);
    // The list runs from right to left, so index 0 is the rightmost pill.
    EXPECT_EQ(pills[0].title, QStringLiteral("Unstage Chunk"));
    EXPECT_EQ(pills[2].title, QStringLiteral("✓ Reviewed"));
    EXPECT_LT(pills[2].rect.right(), pills[1].rect.left());
    right.click(pills[1].rect.center());
    // A point 20 to the left of the leftmost pill hits none of them and must not trigger the
    // nearest.
    right.click(QPointF(pills[2].rect.left() - 20, pills[2].rect.center().y()));
    // Only the click on the middle pill made a request; copying the line and the click beside the
    // pills left no entry.
    EXPECT_EQ(events, QStringList{QStringLiteral("discard")});

    // Lexed off the GUI thread.
    ASSERT_TRUE(eventually([&] { return !view.spans(Side::newSide).isEmpty(); }));
}

// Checks at three widths that the pills stay inside the column, apart from each other and in
// order, and give up title text instead of room.
TEST(SideBySideDiffViewText, PillsKeepToANarrowColumnAndElide)
{
    auto repository = test::repositoryWithChange(QStringLiteral("f.c"), "int a;\nint gone;\n", "int a;\nint b;\n");
    SideBySideDiffView view;
    view.setDocument(test::gitDiff(repository));
    using Request = DiffStagingReview::Request;
    DiffStagingReview &review = view.stagingReview();
    review.setHandledRequests(Request::stageOrUnstageHunk | Request::discardHunk | Request::toggleHunkReviewed);
    review.setCanStageHunks(true);
    review.setCanDiscardHunks(true);
    view.show();
    struct Case {
        int width;
        bool whole;
    };
    for (const Case c : {Case{900, true}, Case{560, false}, Case{420, false}}) {
        view.resize(c.width, 300);
        // The columns take their new width only once the resize has been handled, and the pills
        // are placed within that width.
        QCoreApplication::processEvents();
        SideBySideColumnView &right = view.column(Side::newSide);
        const auto pills = right.pills(0, false);
        ASSERT_EQ(pills.size(), 3) << c.width;
        // The limit is the width of this one column, which is only part of the view's width.
        const double room = right.viewport()->width();
        for (qsizetype i = 0; i < pills.size(); ++i) {
            EXPECT_GE(pills[i].rect.left(), 40) << c.width << " clear of the chunk's line label";
            EXPECT_LE(pills[i].rect.right(), room) << c.width;
            if (i > 0) {
                // Each further pill must end before the previous one begins, since the list goes
                // from right to left.
                EXPECT_LT(pills[i].rect.right(), pills[i - 1].rect.left()) << c.width;
            }
            // In the two narrow cases all three titles must be shortened, so the loss is shared
            // and no pill keeps its full text at the cost of the others.
            EXPECT_EQ(pills[i].shownTitle == pills[i].title, c.whole) << c.width << " " << pills[i].shownTitle.toStdString();
            if (!c.whole) {
                // A title may vanish completely when there is no room even for the ellipsis.
                EXPECT_TRUE(pills[i].shownTitle.endsWith(QChar(0x2026)) || pills[i].shownTitle.isEmpty());
            }
        }
    }
    test::saveScreens(view, QStringLiteral("split-diff-narrow"), QSize(420, 200));
}

// Looks at painted pixels, because the width of the gutter alone would not show a number running
// into its margin.
TEST(SideBySideDiffViewText, LongFilesLineNumbersKeepTheirMargins)
{
    SideBySideDiffView view;
    view.applyPreferences(AppPreferences());
    // Taken before there is a document: the gutter never gets narrower than this, as the one-line
    // file at the end confirms.
    const double fiveDigitGutter = view.gutterWidth();
    view.resize(1000, 300);
    view.show();
    // Six and seven digits, both beyond the five the gutter starts with.
    for (const int changed : {123456, 1234567}) {
        // Three more lines follow the changed one, so the chunk has full context on both sides and
        // the change stands in row 4, after the header and three context rows.
        view.setDocument(test::diffChangingLine(changed + 3, changed));
        QCoreApplication::processEvents();
        const qsizetype row = lastModifiedRow(view);
        ASSERT_GE(row, 0);
        // Each side's number stands right-aligned with the margins five digits have on both sides.
        for (const Side side : {Side::oldSide, Side::newSide}) {
            const QImage image = view.column(side).viewport()->grab().toImage();
            // The row's top is its index times the line height, which holds only while the column
            // is not scrolled; a chunk of eight rows needs no scrolling here.
            const auto inked = test::inkedColumns(
                image, QRect(0, int(double(row) * view.lineHeight()), int(view.gutterWidth()), int(view.lineHeight())));
            EXPECT_GE(inked.first, 7) << changed;
            EXPECT_LT(inked.second, view.gutterWidth() - 6) << changed;
        }
    }
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("split-diff-long-file"), QSize(1000, 300)).size(), 2);
    view.setDocument(test::gitDiff(test::repositoryWithChange(QStringLiteral("a.txt"), "a\n", "b\n")));
    // The gutter shrinks back after the long files, so its width follows the current document and
    // not the widest one seen.
    EXPECT_EQ(view.gutterWidth(), fiveDigitGutter);
}

TEST(SideBySideHeaderStripDrawing, NothingWithoutOwnerElseChromeAndDivider)
{
    SideBySideDiffView owner;
    // Magenta marks the pixels nobody painted. Empty render flags keep Qt from filling in the
    // window background, which would hide whether the strip draws anything itself.
    const auto drawn = [](SideBySideHeaderStrip &strip) {
        strip.resize(301, 26);
        QImage image(strip.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        strip.render(&image, {}, {}, QWidget::RenderFlags());
        return image;
    };
    SideBySideHeaderStrip orphan(nullptr, nullptr);
    const QImage none = drawn(orphan);
    // Samples a point near the top left corner, the middle and the last pixel, so a strip without
    // an owner has to leave even the divider and hairline positions alone.
    for (const QPoint point : {QPoint(1, 1), QPoint(150, 13), QPoint(300, 25)})
        EXPECT_EQ(none.pixelColor(point), QColor(Qt::magenta));
    SideBySideHeaderStrip strip(&owner, nullptr);
    const QImage shown = drawn(strip);
    EXPECT_EQ(shown.pixelColor(1, 1), owner.surface().chrome);
    // The divider at floor((301 - 1) / 2) and the bottom hairline stand out of the chrome.
    EXPECT_NE(shown.pixelColor(150, 1), shown.pixelColor(149, 1));
    // The colour is the chrome again one pixel further on, so the divider is exactly one pixel
    // wide.
    EXPECT_EQ(shown.pixelColor(151, 1), shown.pixelColor(149, 1));
    // Row 25 is the last of the 26, and the row above it still has to be chrome.
    EXPECT_NE(shown.pixelColor(40, 25), shown.pixelColor(40, 24));
}

TEST(SideBySideDiffViewScreens, RendersLightAndDark)
{
    // The sample has a directive, strings, tabs and, in the new version, a comment, which gives
    // the lexer several kinds of text to colour.
    QByteArray before = "#include <stdio.h>\n\nint main(void)\n{\n\tprintf(\"hello\\n\");\n\treturn 0;\n}\n";
    QByteArray after = "#include <stdio.h>\n\nint main(int argc, char **argv)\n{\n\tprintf(\"hello, %s\\n\", argv[0]);\n"
                       "\t/* a comment */\n\treturn 0;\n}\n";
    auto repository = test::repositoryWithChange(QStringLiteral("src/main.c"), before, after);
    SideBySideDiffView view;
    view.setOldTitle(QStringLiteral("Index"));
    view.setNewTitle(QStringLiteral("Working Copy"));
    view.stagingReview().setHandledRequests(DiffStagingReview::Request::toggleHunkReviewed |
                                            DiffStagingReview::Request::stageOrUnstageHunk);
    view.stagingReview().setCanStageHunks(true);
    view.setDocument(test::gitDiff(repository));
    // Colouring arrives later from a background thread, so a picture taken without this wait could
    // show plain text.
    ASSERT_TRUE(eventually([&] { return !view.spans(Side::newSide).isEmpty(); }));
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("split-diff"), QSize(1000, 360)).size(), 2);
    // The same content again in a narrow window, where lines and titles have far less room.
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("split-diff"), QSize(480, 240)).size(), 2);
    // A view that never got a document must still render in both appearances.
    SideBySideDiffView empty;
    EXPECT_EQ(test::saveScreens(empty, QStringLiteral("split-diff-empty"), QSize(480, 240)).size(), 2);
}

} // namespace
} // namespace brindlemoor
