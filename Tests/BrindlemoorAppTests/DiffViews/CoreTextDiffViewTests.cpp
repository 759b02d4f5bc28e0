// The unified diff view on diffs made by real git: summary and display rows, metrics, row text with
// tabs, marks and colours from the background lexer, chunk pills and their geometry, mouse selection
// and the context menu, copy, keyboard selection and staging through git apply, the spoken labels,
// and the view rendered in light and dark.

#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/DiffViewTestSupport.h"
#include "Theme/AccessibilityAnnouncer.h"

#include "Diff/DiffParser.h"
#include "Diff/IntraLineDiff.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace brindlemoor {
namespace {

using test::eventually;
using test::menuTitles;

// Lists the kind of each displayed row, in display order, as the enum's number written in decimal.
// A test can then count rows of one kind by comparing strings, as the summary test does with "0".
QStringList rowKinds(const CoreTextDiffView &view)
{
    QStringList kinds;
    // Rows and document lines are numbered apart: this list maps a row to the index of its line in
    // the document, so an entry has to go through it before it can index lines.
    for (qint64 index : view.visibleLineIndices())
        kinds.append(QString::number(int(view.document()->lines[index].kind)));
    return kinds;
}

// A document of two chunks: chunk 0 changes lines 2 and 3, chunk 1 adds a line after 18.
DiffDocument twoChunkDiff(test::TestRepository &repository)
{
    // The caller's repository is replaced by the one made here, so whatever it held before the
    // call is gone and it afterwards holds the files behind the returned diff.
    QByteArray before = test::numberedLines(20);
    QByteArray after = before;
    after.replace("line 2\nline 3\n", "line two\nline 3 changed\n");
    after.replace("line 18\n", "line 18\nline 18b\n");
    repository = test::repositoryWithChange(QStringLiteral("list.txt"), before, after);
    return test::gitDiff(repository);
}

qint64 lineWithText(const DiffDocument &document, const QByteArray &raw)
{
    for (qint64 k = 0; k < document.lineCount(); ++k) {
        if (document.rawBytes(k) == raw)
            return k;
    }
    return -1;
}

// Clicks the vertical middle of a displayed row. The row is a position in the view's row list, not
// a document index, and x is in viewport pixels; the default of 200 is meant to land on the row's
// text, while tests of the pills pass their own x.
void press(CoreTextDiffView &view, qsizetype row, Qt::KeyboardModifiers modifiers = {}, double x = 200)
{
    // Row tops are measured from the top of the content and the click goes to the viewport, so the
    // scroll position is taken off. Without that a scrolled view would be clicked on another row.
    const QPoint point(int(x), int(view.rowTop(row) + view.lineHeight() / 2) - view.verticalScrollBar()->value());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, point);
}

// What the view last gave a screen reader to say.
QString spoken(const CoreTextDiffView &view)
{
    // The live region is looked up by window, so a view without a parent, as in these tests, is
    // its own window. The text stays until the next announcement, so read it right after the
    // action under test.
    return AccessibilityAnnouncer::liveRegion(view.window())->text();
}

// Hands the key straight to the view's handler, so neither focus nor the event loop matters. The
// result tells whether the view claimed the key; false leaves it to whoever comes next.
bool sendKey(CoreTextDiffView &view, int key, Qt::KeyboardModifiers modifiers = {})
{
    // A real press of Space carries the text " ", so the event does too. Other keys are sent with
    // empty text.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    return view.handleDiffKeyDown(event);
}

// Runs one table of diffs through fresh views. Each builder makes its own repository, which is
// gone when the lambda returns, so the document has to stand without it.
TEST(CoreTextDiffViewLayout, SummaryAndDisplayRowsFollowTheFileHeaders)
{
    struct Case {
        const char *name;
        std::function<DiffDocument()> make;
        QString line1;
        QString line2;
        // How many rows of the kind numbered 0 the view should display. Of these cases, the diff
        // over two files expects them, one per file; the diffs of a single file expect none.
        qsizetype headerRows;
    };
    const Case cases[] = {
        {"new file",
         [] {
             // The new file is added to the index and compared with --cached because a plain git
             // diff leaves out untracked files. The first commit gives the index a HEAD to be
             // compared with.
             auto repository = test::TestRepository::init();
             repository.commitFile(QStringLiteral("keep.txt"), "k\n", QStringLiteral("Start"));
             repository.writeFile(QStringLiteral("new.txt"), "a\nb\nc\n");
             repository.git({QStringLiteral("add"), QStringLiteral("new.txt")});
             return test::gitDiff(repository, {QStringLiteral("--cached")});
         },
         QStringLiteral("New file with mode 100644"), QStringLiteral("1 chunk, 3 insertions, 0 deletions"), 0},
        {"two files",
         [] {
             // Each file has its one line replaced, which makes one chunk with one insertion and
             // one deletion per file, hence 2 chunks, 2 insertions and 2 deletions in total.
             auto repository = test::TestRepository::init();
             repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("a"));
             repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("b"));
             repository.writeFile(QStringLiteral("a.txt"), "a2\n");
             repository.writeFile(QStringLiteral("b.txt"), "b2\n");
             return test::gitDiff(repository);
         },
         QStringLiteral("2 files changed"), QStringLiteral("2 chunks, 2 insertions, 2 deletions"), 2},
        {"pure rename",
         [] {
             // The content stays the same and -M asks git to detect renames, so the diff has a
             // rename but no hunks. That leaves the second summary line without anything to count.
             auto repository = test::TestRepository::init();
             repository.commitFile(QStringLiteral("a.txt"), "same\n", QStringLiteral("a"));
             repository.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
             return test::gitDiff(repository, {QStringLiteral("--cached"), QStringLiteral("-M")});
         },
         QStringLiteral("Renamed a.txt → b.txt"), QStringLiteral("No text content changes"), 0},
        {"binary",
         [] {
             // The lengths are passed because the bytes begin with a zero, where a plain C string
             // would end. That zero byte is also what makes git treat the file as binary.
             auto repository = test::TestRepository::init();
             repository.commitFile(QStringLiteral("x.bin"), QByteArray("\0\1\2", 3), QStringLiteral("x"));
             repository.writeFile(QStringLiteral("x.bin"), QByteArray("\0\3\4\5", 4));
             return test::gitDiff(repository);
         },
         QStringLiteral("Binary file changed"), QStringLiteral("Binary content cannot be shown as a text diff"), 0},
    };
    for (const Case &c : cases) {
        CoreTextDiffView view;
        view.setDocument(c.make());
        EXPECT_EQ(view.summaryLine1(), c.line1) << c.name;
        EXPECT_EQ(view.summaryLine2(), c.line2) << c.name;
        EXPECT_EQ(rowKinds(view).count(QStringLiteral("0")), c.headerRows) << c.name;
    }
}

// Checks what the view makes of the preferences it is given, then the width and row range of a
// document with one very long line.
TEST(CoreTextDiffViewLayout, PreferencesBecomeMetricsAndWidths)
{
    CoreTextDiffView view;
    struct Case {
        qint64 tabWidth;
        double fontSize;
        qint64 tabWidthUsed;
        double lineHeight;
    };
    // Tab widths outside 2 to 8 are brought to the nearer end: 1 becomes 2 and 12 becomes 8, while
    // 4 is kept. Line heights come out as whole pixels, 12.5 giving 21 and 13 giving 22, so they
    // can be compared exactly.
    for (const Case &c : {Case{1, 12.5, 2, 21}, Case{12, 40, 8, 47}, Case{4, 4, 4, 16}, Case{4, 13, 4, 22}}) {
        AppPreferences preferences;
        preferences.tabWidth = c.tabWidth;
        preferences.diffFontSize = c.fontSize;
        view.applyPreferences(preferences);
        EXPECT_EQ(view.tabWidth(), c.tabWidthUsed) << c.fontSize;
        EXPECT_EQ(view.lineHeight(), c.lineHeight) << c.fontSize;
        // The gutter has a floor of 88 pixels that holds even for the smallest font in the table.
        EXPECT_GE(view.gutterWidth(), 88);
    }

    // A 10,000-byte line counts as 8,192 columns and makes room for the truncation badge.
    auto repository = test::repositoryWithChange(QStringLiteral("long.txt"), "short\n", QByteArray(10000, 'x') + "\n");
    // Goes back to default preferences first, since the loop leaves its last case applied and the
    // pixel sums below rely on rows 21 high.
    view.applyPreferences(AppPreferences());
    view.setDocument(test::gitDiff(repository));
    // The 1 is the column of the plus sign, which is counted on top of the 8,192 columns of text.
    EXPECT_EQ(view.maxVisibleLineColumns(), 1 + 8192);
    EXPECT_TRUE(view.hasTruncatedVisibleLine());
    // A loose lower bound, more than one pixel for a column plus the badge, so the check doesn't
    // depend on the font's exact advance.
    EXPECT_GT(view.documentSize().width(), view.truncationBadgeReserve() + 8192);
    // The range is half open. This rectangle ends at y 40, above the first row, and still yields
    // row 0, so the result is not empty there.
    EXPECT_EQ(view.visibleLineRange(QRectF(0, 0, 100, 40)), std::make_pair(qsizetype(0), qsizetype(1)));
    // Rows begin at y 48, so this rectangle starts at 48 + 42 = 90, the top of row 2, and is one
    // row high. The pair (2, 3) therefore means row 2 alone.
    EXPECT_EQ(view.visibleLineRange(QRectF(0, 48 + 21 * 2, 100, 21)), std::make_pair(qsizetype(2), qsizetype(3)));
}

// Measures the painted gutter itself, because wrong column positions would show up in the picture
// even where the reported geometry looks right.
TEST(CoreTextDiffViewDrawing, LongFilesLineNumbersKeepToTheirColumns)
{
    CoreTextDiffView view;
    view.applyPreferences(AppPreferences());
    // Taken before any document is set, this is the width a gutter has by default, and the last
    // check compares against it.
    const double fourDigitGutter = view.gutterWidth();
    view.resize(600, 300);
    view.show();
    // Numbers of five, six and seven digits, so the gutter has to widen for each step.
    for (const int changed : {12345, 123456, 1234567}) {
        view.setDocument(test::diffChangingLine(changed + 3, changed));
        // Lets pending layout and scroll range updates run before the picture is taken, so that
        // row positions and pixels agree.
        QCoreApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        // Finds the first row of the given kind and returns the first and last painted column
        // within its part of the gutter. With no such row the result is (-1, -1).
        const auto gutterInk = [&](DiffLineKind kind) {
            const QList<qint64> &rows = view.visibleLineIndices();
            for (qsizetype row = 0; row < rows.size(); ++row) {
                if (view.document()->lines[rows[row]].kind == kind)
                    return test::inkedColumns(image, QRect(0, int(view.rowTop(row)) - view.verticalScrollBar()->value(),
                                                           int(view.gutterWidth()), int(view.lineHeight())));
            }
            return std::pair(-1, -1);
        };
        // The removed line shows only its old number, the added one only its new number: each keeps
        // the space before the next column that four digits have.
        const auto old = gutterInk(DiffLineKind::deletion);
        const auto added = gutterInk(DiffLineKind::addition);
        // Stops the test here if no removed row was found: its -1 would pass the upper bound that
        // follows without anything having been measured.
        ASSERT_GE(old.first, 8) << changed;
        EXPECT_LT(old.second, view.gutterNewColumnX() - 10) << changed;
        EXPECT_GE(added.first, view.gutterNewColumnX()) << changed;
        EXPECT_LT(added.second, view.gutterWidth() - 10) << changed;
    }
    // One picture for each of the light and dark looks, so two paths are expected.
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("unified-diff-long-file"), QSize(600, 300)).size(), 2);
    // A short diff after them has the four-digit gutter again.
    test::TestRepository repository = test::TestRepository::init();
    // The same view is used again on purpose: a gutter that could only grow would keep the width
    // of the seven-digit file.
    view.setDocument(twoChunkDiff(repository));
    EXPECT_EQ(view.gutterWidth(), fourDigitGutter);
}

// Covers how a row's display text is built from its raw bytes, how lexer spans are moved onto that
// text, and the length above which a line gets no lexing.
TEST(CoreTextDiffViewDrawing, TabsInvisibleMarksAndLexerSpans)
{
    // Colours the whole code of each line, so the clipping at the end mark shows.
    struct WholeLine final : SyntaxHighlighter {
        QList<SyntaxTokenSpan> highlightLine(const QString &line, const QString &) const override
        {
            // The span covers the string it is given from start to end, so any clipping seen in
            // the row is the view's doing.
            return {SyntaxTokenSpan{Utf16Range{0, line.size()}, SyntaxTokenKind::keyword}};
        }
    };
    // The change is in the first line, which leaves the line with the tab as context. Its marker
    // is a space, and that is why the search below starts with one.
    auto repository = test::repositoryWithChange(QStringLiteral("t.c"), "x\na\tb\n", "y\na\tb\n");
    CoreTextDiffView view;
    view.resize(600, 300);
    AppPreferences preferences;
    preferences.showInvisibleCharacters = true;
    view.applyPreferences(preferences);
    view.setSyntaxHighlighter(std::make_shared<WholeLine>());
    view.setDocument(test::gitDiff(repository));
    const qint64 context = lineWithText(*view.document(), " a\tb");
    ASSERT_GE(context, 0);
    // The tab shows as an arrow and three dots, four columns in all, and the line's end as "¬".
    // The marker space at the front is left as it is.
    EXPECT_EQ(view.rowText(context).text, QStringLiteral(" a→···b¬"));

    view.show();
    // Lexing happens in the background after the view is shown, so the test polls for the cache
    // entry instead of reading it at once.
    ASSERT_TRUE(eventually([&] { return view.highlightCache().contains(context); }));
    const auto row = view.rowText(context);
    // Looks the range up by its colour, since a row may have ranges of other colours as well. The
    // check after it is fatal because the iterator is dereferenced next.
    const auto keyword = std::find_if(row.colours.begin(), row.colours.end(),
                                      [&](const auto &entry) { return entry.second == view.theme().keyword; });
    ASSERT_NE(keyword, row.colours.end());
    // The range is a start and a length. In " a→···b¬" it starts after the marker at 1 and spans
    // six units, "a→···b", so it ends at 7, where the "¬" stands.
    EXPECT_EQ(keyword->first, (Utf16Range{1, 6})); // up to, not including, the "¬"

    // Lines of more than 2,048 display bytes are never lexed.
    auto longRepository =
        test::repositoryWithChange(QStringLiteral("l.c"), "a\n", QByteArray(2047, 'a') + "\n" + QByteArray(2048, 'b') + "\n");
    view.setDocument(test::gitDiff(longRepository));
    const DiffDocument &document = *view.document();
    // The marker counts towards the limit: the plus sign and 2,047 letters make exactly 2,048
    // bytes and are lexed, while one letter more makes 2,049 and is not.
    const qint64 exact = lineWithText(document, "+" + QByteArray(2047, 'a'));
    const qint64 over = lineWithText(document, "+" + QByteArray(2048, 'b'));
    // Repaint paints before it returns, so the entry for the line over the limit can be checked
    // without waiting.
    view.viewport()->repaint();
    // The fallback is a list with one default span, not an empty list. A missing entry would
    // therefore fail, and passing proves that the line was entered in the cache with no spans.
    EXPECT_EQ(view.highlightCache().value(over, {{}}), QList<SyntaxTokenSpan>{});
    ASSERT_TRUE(eventually([&] { return view.highlightCache().contains(exact); }));
    EXPECT_FALSE(view.highlightCache().value(exact).isEmpty());
}

// Proves that spans from a pass begun for one document don't reach the cache once another is set.
// The two lexers return different kinds, so a span's kind tells which pass it came from.
TEST(CoreTextDiffViewDrawing, ResultsOfAReplacedDocumentAreDropped)
{
    // Holds every line until released, so the document can change while the pass runs.
    struct Gate final : SyntaxHighlighter {
        // Atomic because the test's thread opens the gate while the lexing thread reads it.
        std::atomic<bool> open{false};
        // These counters are changed inside a const method, hence mutable, and let the test see
        // how far the pass has got.
        mutable std::atomic<int> entered{0};
        mutable std::atomic<int> finished{0};
        QList<SyntaxTokenSpan> highlightLine(const QString &line, const QString &) const override
        {
            ++entered;
            // Sleeps between looks so the waiting thread doesn't use up a core while the test
            // prepares the replacement.
            while (!open.load())
                QThread::msleep(1);
            ++finished;
            return {SyntaxTokenSpan{Utf16Range{0, line.size()}, SyntaxTokenKind::comment}};
        }
    };
    struct Keywords final : SyntaxHighlighter {
        QList<SyntaxTokenSpan> highlightLine(const QString &line, const QString &) const override
        {
            return {SyntaxTokenSpan{Utf16Range{0, line.size()}, SyntaxTokenKind::keyword}};
        }
    };
    // Shared ownership keeps the gate alive for the running pass after the view has been given
    // another lexer, and lets the test open it later.
    auto gate = std::make_shared<Gate>();
    auto repository = test::repositoryWithChange(QStringLiteral("a.c"), "int a;\n", "int b;\n");
    const DiffDocument document = test::gitDiff(repository);
    CoreTextDiffView view;
    view.resize(600, 300);
    view.setSyntaxHighlighter(gate);
    view.setDocument(document);
    view.show();
    view.viewport()->repaint(); // starts the gated pass
    // The document must not be replaced before a line is inside the lexer; otherwise there might
    // be no late result to drop.
    ASSERT_TRUE(eventually([&] { return gate->entered.load() > 0; }));
    view.setSyntaxHighlighter(std::make_shared<Keywords>());
    // The same document is set again, so the line indices of the old pass would still fit the new
    // one. The kind of the spans is what gives a stale result away.
    view.setDocument(document); // replaced while that pass waits
    // Opened after both replacements, so what the old pass returns comes back to a view that has
    // moved on.
    gate->open = true;
    ASSERT_TRUE(eventually([&] { return gate->finished.load() > 0; }));
    // Asks for the new document's rows to be painted again, which gives the second lexer its
    // chance to fill the cache.
    view.viewport()->repaint();
    ASSERT_TRUE(eventually([&] { return !view.highlightCache().isEmpty(); }));
    for (const auto &spans : view.highlightCache()) {
        for (const SyntaxTokenSpan &span : spans)
            EXPECT_EQ(span.kind, SyntaxTokenKind::keyword);
    }
}

// Covers the word marks within changed lines: which lines get them, what is cached, and that
// working chunk by chunk finds the same partners as pairing the whole document.
TEST(CoreTextDiffViewDrawing, WordMarksOnlyForPairedLines)
{
    test::TestRepository repository = test::TestRepository::init();
    const DiffDocument document = twoChunkDiff(repository);
    CoreTextDiffView view;
    view.setDocument(document);
    const qint64 added = lineWithText(document, "+line 3 changed");
    const qint64 removed = lineWithText(document, "-line 3");
    const qint64 lonely = lineWithText(document, "+line 18b");
    const QList<Utf16Range> marks = view.intraLineRanges(added);
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_LE(marks.last().end(), QStringLiteral("line 3 changed").size());
    EXPECT_TRUE(view.intraLineCache().contains(removed)); // both partners computed at once
    EXPECT_TRUE(view.intraLineRanges(lonely).isEmpty());
    // A line without a partner is cached too, as an empty list, so an entry in the cache doesn't
    // mean that the line has marks.
    EXPECT_TRUE(view.intraLineCache().contains(lonely));
    // Pairing chunk by chunk as rows are drawn agrees with pairing the whole document.
    const QHash<qint64, qint64> pairs = IntraLineDiff::pairChangedLines(document);
    for (auto pair = pairs.constBegin(); pair != pairs.constEnd(); ++pair) {
        // A new view for each pair starts with an empty cache, so the partner can be there only
        // because of the one call below.
        CoreTextDiffView fresh;
        fresh.setDocument(document);
        (void)fresh.intraLineRanges(pair.key());
        EXPECT_TRUE(fresh.intraLineCache().contains(pair.value())) << pair.key();
    }
}

// Follows the pills at a header's right end as permissions, handled requests and the view's width
// change. No document is needed for their geometry.
TEST(CoreTextDiffViewPills, GeometryFollowsTheCallbacks)
{
    CoreTextDiffView view;
    view.resize(300, 300);
    view.show();
    // The 14 is the margin kept between the last pill and the viewport's right edge.
    const double visible = view.viewport()->width() - 14;
    // Measured while it is the sole pill and compared again at the end, to show that the pill
    // moves but doesn't shrink when others join it.
    const double review = view.hunkReviewedButtonRect(60).width();
    // Pills that fit end at the visible width, over the header's text if need be, never cut.
    EXPECT_EQ(view.hunkReviewedButtonRect(60).right(), visible);
    // Permission alone doesn't bring up the stage or discard pill; its request must also be marked
    // as handled. The review pill was there before either was set.
    view.stagingReview().setCanStageHunks(true);
    view.stagingReview().setCanDiscardHunks(true);
    using Request = DiffStagingReview::Request;
    view.stagingReview().setHandledRequests(Request::discardHunk);
    // Staging allowed without a stage callback: no stage pill, the others move right.
    EXPECT_EQ(view.hunkDiscardButtonRect(60).right(), visible);
    EXPECT_GE(view.hunkReviewedButtonRect(60).left(), 8);
    // Three pills are wider than this view: they start by its left edge and run past the right one.
    view.stagingReview().setHandledRequests(Request::discardHunk | Request::stageOrUnstageHunk);
    EXPECT_EQ(view.hunkReviewedButtonRect(60).left(), 8);
    EXPECT_GT(view.hunkStageButtonRect(60).right(), visible);
    view.resize(900, 300);
    // With room for all three, they are laid out from the right: stage at the margin, then
    // discard, then review, with gaps of 8 pixels.
    EXPECT_EQ(view.hunkStageButtonRect(60).right(), view.viewport()->width() - 14);
    EXPECT_EQ(view.hunkDiscardButtonRect(60).right(), view.hunkStageButtonRect(60).left() - 8);
    EXPECT_EQ(view.hunkReviewedButtonRect(60).right(), view.hunkDiscardButtonRect(60).left() - 8);
    EXPECT_EQ(view.hunkReviewedButtonRect(60).width(), review);
}

// Gives each test a shown view on the two-chunk diff with staging and discarding allowed. Requests
// from the view are written to a log instead of being carried out, so the diff stays as it was and
// tests can check what was asked and in which order.
class CoreTextDiffViewInteraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = twoChunkDiff(repository);
        view.resize(700, 500);
        view.stagingReview().setCanStageHunks(true);
        view.stagingReview().setCanDiscardHunks(true);
        DiffStagingReview &review = view.stagingReview();
        // Sets the six lowest request flags together, so that pills and menu items aren't left out
        // for want of a handler.
        review.setHandledRequests(DiffStagingReview::Requests::fromInt(0x3f));
        // The log writes chunk indices as the signal gives them, counted from 0, while spoken
        // texts and labels count chunks from 1.
        QObject::connect(&review, &DiffStagingReview::stageOrUnstageHunkRequested,
                         [this](qint64 h) { events.append(QStringLiteral("stage %1").arg(h)); });
        QObject::connect(&review, &DiffStagingReview::stageOrUnstageLinesRequested,
                         [this](qint64 h, const DiffLineSet &lines) {
                             events.append(QStringLiteral("lines %1 x%2").arg(h).arg(lines.size()));
                         });
        QObject::connect(&review, &DiffStagingReview::toggleHunkReviewedRequested,
                         [this](const QString &) { events.append(QStringLiteral("review")); });
        QObject::connect(&review, &DiffStagingReview::discardHunkRequested,
                         [this](qint64 h) { events.append(QStringLiteral("discard %1").arg(h)); });
        QObject::connect(&review, &DiffStagingReview::discardLinesRequested,
                         [this](qint64 h, const DiffLineSet &) { events.append(QStringLiteral("discard lines %1").arg(h)); });
        QObject::connect(&review, &DiffStagingReview::stashHunkRequested,
                         [this](qint64 h) { events.append(QStringLiteral("stash %1").arg(h)); });
        QObject::connect(&view, &CoreTextDiffView::lineSelectionChanged,
                         [this](std::optional<qint64> h, const DiffLineSet &lines) { reported = {h, lines}; });
        // Set after the connections, so a signal raised while the document is loaded is recorded
        // too.
        view.setDocument(document);
        view.show();
    }

    // Goes from raw text to a document index and on to the displayed row. The result is -1 when
    // the text isn't in the diff or its line isn't displayed.
    qsizetype rowOf(const QByteArray &raw) const
    {
        return view.visibleLineIndices().indexOf(lineWithText(document, raw));
    }

    // An initial repository for the member to hold; SetUp replaces it with the one that has the
    // two-chunk change.
    test::TestRepository repository = test::TestRepository::init();
    DiffDocument document;
    CoreTextDiffView view;
    QStringList events;
    // The chunk and lines from the latest selection signal. The chunk is empty when no line is
    // selected.
    std::pair<std::optional<qint64>, DiffLineSet> reported;
};

// Walks through mouse selection step by step. Later steps build on the selection the earlier ones
// leave, so their order matters.
TEST_F(CoreTextDiffViewInteraction, ClicksModifiersAndDrags)
{
    const qint64 removed2 = lineWithText(document, "-line 2");
    const qint64 added18 = lineWithText(document, "+line 18b");
    press(view, rowOf("-line 2"));
    EXPECT_EQ(view.selectedLines(), DiffLineSet{removed2});
    press(view, rowOf("+line 3 changed"), Qt::ShiftModifier);
    EXPECT_EQ(view.selectedLines().size(), 4u);
    // Control takes a selected line out again, leaving three of the four.
    press(view, rowOf("-line 3"), Qt::ControlModifier);
    EXPECT_EQ(view.selectedLines().size(), 3u);
    // A modified click in another chunk starts over there.
    press(view, rowOf("+line 18b"), Qt::ControlModifier);
    EXPECT_EQ(view.selectedLines(), DiffLineSet{added18});
    press(view, rowOf("+line 18b"), Qt::ControlModifier);
    EXPECT_TRUE(view.selectedLines().empty());
    EXPECT_EQ(reported.first, std::nullopt);

    // A drag from chunk 0 down into chunk 1 stops at chunk 0's changed lines.
    press(view, rowOf("-line 2"));
    // No scroll position is taken off here: the diff's rows fit within the view's height of 500,
    // so content and viewport positions are the same.
    const QPoint end(200, int(view.rowTop(rowOf("+line 18b")) + 5));
    // A move names no button as its cause but reports the left one as held, which is how a drag
    // looks to the widget. The click before it has set the line the drag extends from.
    QMouseEvent move(QEvent::MouseMove, end, view.viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(view.selectedLines().size(), 4u);
    EXPECT_EQ(reported.first, std::optional<qint64>(0));

    // The review pill reports and keeps the selection; the bar between pills clears it.
    const qsizetype bar = rowOf(document.rawBytes(document.hunks[0].headerLineIndex));
    press(view, bar, {}, view.hunkReviewedButtonRect(0).center().x());
    EXPECT_EQ(events, QStringList{QStringLiteral("review")});
    EXPECT_EQ(view.selectedLines().size(), 4u);
    press(view, bar, {}, view.hunkStageButtonRect(0).center().x());
    EXPECT_EQ(events.last(), QStringLiteral("stage 0"));
    // Same row, but far enough left to miss the pills, which sit at the right end of the bar.
    press(view, bar, {}, view.gutterWidth() + 120);
    EXPECT_TRUE(view.selectedLines().empty());
}

TEST_F(CoreTextDiffViewInteraction, ContextMenuAndCopy)
{
    press(view, rowOf("-line 2"));
    press(view, rowOf("+line two"), Qt::ShiftModifier);
    ASSERT_EQ(view.selectedLines().size(), 3u);
    // Ten pixels under the last row there is no chunk beneath the pointer, so the menu offers the
    // items for the selected lines and leaves out those for a chunk.
    const QPoint below(200, int(view.rowTop(view.visibleLineIndices().size()) + 10));
    // Separators show up as "-" in the list of titles.
    EXPECT_EQ(menuTitles(view.contextMenu(below).get()),
              (QStringList{QStringLiteral("Stage 3 Lines"), QStringLiteral("-"), QStringLiteral("Discard 3 Lines…"),
                           QStringLiteral("-"), QStringLiteral("Copy")}));
    // On a context line of chunk 1 the chunk items act on chunk 1, the line items on the selection.
    const QPoint context(200, int(view.rowTop(rowOf(" line 17")) + 5));
    auto menu = view.contextMenu(context);
    EXPECT_EQ(menuTitles(menu.get()),
              (QStringList{QStringLiteral("Stage Chunk"), QStringLiteral("Stage 3 Lines"), QStringLiteral("Stash Chunk…"),
                           QStringLiteral("-"), QStringLiteral("Discard Chunk…"), QStringLiteral("Discard 3 Lines…"),
                           QStringLiteral("-"), QStringLiteral("Copy")}));
    // The two items act on different chunks: the chunk item on the one under the pointer, index 1,
    // and the line item on the one with the selection, index 0.
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(events, (QStringList{QStringLiteral("stage 1"), QStringLiteral("lines 0 x3")}));

    menu->actions().last()->trigger();
    // Copied lines keep their plus and minus signs and are joined by newlines, with none after the
    // last.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("-line 2\n-line 3\n+line two"));

    // This view has the document but neither permissions nor a selection. It then has no menu at
    // all, and copying leaves the clipboard's old text in place.
    CoreTextDiffView readOnly;
    readOnly.setDocument(document);
    EXPECT_EQ(readOnly.contextMenu(below), nullptr);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    readOnly.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(CoreTextDiffViewInteraction, KeyboardSelectionAndRefusals)
{
    // With nothing selected, the first Down goes to the first changed line and passes over the
    // chunk header and the context line above it.
    EXPECT_TRUE(sendKey(view, Qt::Key_Down));
    EXPECT_EQ(view.selectedLines(), DiffLineSet{lineWithText(document, "-line 2")});
    EXPECT_EQ(spoken(view), QStringLiteral("Removed line 2: line 2, selected"));
    EXPECT_TRUE(sendKey(view, Qt::Key_Up));
    EXPECT_EQ(view.selectedLines(), DiffLineSet{lineWithText(document, "-line 2")}); // first line stays
    // Shift-Down never spills into the next chunk.
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(sendKey(view, Qt::Key_Down, Qt::ShiftModifier));
    // Six presses, though three are enough to reach the chunk's last changed line. The extra ones
    // are still claimed by the view but add nothing.
    EXPECT_EQ(view.selectedLines().size(), 4u);
    EXPECT_EQ(view.selectedHunkIndex(), std::optional<qint64>(0));

    // The selection holds the chunk's every changed line, so the request is for the chunk as a
    // whole and not for its lines.
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_EQ(spoken(view), QStringLiteral("Staging chunk 1"));
    EXPECT_EQ(events.last(), QStringLiteral("stage 0"));

    // Selecting everything crosses chunks: four lines from the first and one from the second make
    // the five announced.
    view.selectAll();
    EXPECT_EQ(spoken(view), QStringLiteral("Selected 5 changed lines"));
    const int beeps = AccessibilityAnnouncer::beepCount();
    // A refused Space is still claimed. The view explains itself and beeps once, instead of
    // letting the key go on to something else.
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_TRUE(spoken(view).startsWith(QStringLiteral("The selection spans several chunks.")));
    EXPECT_EQ(AccessibilityAnnouncer::beepCount(), beeps + 1);

    // The first Escape clears the selection and is claimed for that.
    EXPECT_TRUE(sendKey(view, Qt::Key_Escape));
    EXPECT_FALSE(sendKey(view, Qt::Key_Escape)); // nothing left: a sheet behind still gets it
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_EQ(spoken(view), QStringLiteral("Select changed lines first. Use the arrow keys."));
    // Key combinations the view has no use for are handed back, even where the key alone, such as
    // Down, would be claimed.
    EXPECT_FALSE(sendKey(view, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(sendKey(view, Qt::Key_Down, Qt::MetaModifier));
    EXPECT_FALSE(sendKey(view, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(sendKey(view, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));

    // A mouse selection made since the last key is where the next arrow starts.
    press(view, rowOf("+line two"));
    EXPECT_TRUE(sendKey(view, Qt::Key_Down));
    EXPECT_EQ(view.selectedLines(), DiffLineSet{lineWithText(document, "+line 3 changed")});

    // Without permission, Space still answers with a spoken reason, although a line is selected.
    view.stagingReview().setCanStageHunks(false);
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_EQ(spoken(view), QStringLiteral("Staging is not available for this diff"));
}

TEST_F(CoreTextDiffViewInteraction, SpokenLabels)
{
    const DiffHunkDescriptor &hunk = document.hunks[1];
    // Reviewed chunks are known by the hash of their content, not by their position in the diff.
    view.stagingReview().setReviewedContentHashes({hunk.contentHash});
    // The spoken range includes its last line, so that is start plus count minus one: a chunk
    // starting at 15 with 6 lines would end at 20.
    EXPECT_EQ(view.accessibilityLabelForLine(hunk.headerLineIndex),
              QStringLiteral("Chunk 2 of 2, new lines %1 to %2, reviewed")
                  .arg(hunk.newStart)
                  .arg(hunk.newStart + hunk.newCount - 1));
    press(view, rowOf("+line 18b"));
    EXPECT_EQ(view.accessibilityLabelForLine(lineWithText(document, "+line 18b")),
              QStringLiteral("Added line 19: line 18b, selected"));
    // The first chunk brings two insertions and two deletions and the second one insertion, which
    // makes the 3 and 2 in the label.
    EXPECT_EQ(view.accessibleLabel(), QStringLiteral("Diff of list.txt, Modified file, 2 chunks, 3 insertions, 2 deletions"));
    // One past the last index is answered with an empty text.
    EXPECT_EQ(view.accessibilityLabelForLine(document.lineCount()), QString());
}

// Walks the view as a screen reader would: the view is a list, its rows are the children, and a
// chunk's header holds its buttons. Actions taken there have the effects of mouse and keys.
TEST_F(CoreTextDiffViewInteraction, AccessibilityTreeOverRowsAndChunks)
{
    // Qt keeps this interface and hands out the same one again, so the test must not delete it.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::List);
    EXPECT_EQ(tree->text(QAccessible::Name), view.accessibleLabel());
    EXPECT_TRUE(tree->text(QAccessible::Help).contains(QStringLiteral("Space stages the selection.")));
    ASSERT_EQ(tree->childCount(), view.visibleLineIndices().size());

    QAccessibleInterface *header = tree->child(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header, tree->child(0)); // the same element while the document stays
    EXPECT_EQ(header->role(), QAccessible::Grouping);
    EXPECT_TRUE(header->text(QAccessible::Name).startsWith(QStringLiteral("Chunk 1 of 2, ")));
    QStringList buttons;
    // The pills appear as child buttons of the header, in their order from left to right.
    for (int k = 0; k < header->childCount(); ++k) {
        EXPECT_EQ(header->child(k)->role(), QAccessible::Button);
        buttons.append(header->child(k)->text(QAccessible::Name));
    }
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Mark chunk 1 as reviewed"), QStringLiteral("Discard chunk 1…"),
                                    QStringLiteral("Stage chunk 1")}));
    header->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(events, QStringList{QStringLiteral("review")});

    // Pressing a context line is allowed but selects nothing, since selection is made of changed
    // lines.
    QAccessibleInterface *context = tree->child(int(rowOf(" line 1")));
    context->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(view.selectedLines().empty());
    QAccessibleInterface *added = tree->child(int(rowOf("+line two")));
    EXPECT_EQ(added->role(), QAccessible::StaticText);
    added->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(added->state().selected);
    EXPECT_EQ(spoken(view), QStringLiteral("Added line 2: line two, selected"));
    EXPECT_EQ(tree->actionInterface()->actionNames(),
              (QStringList{QStringLiteral("Next Chunk"), QStringLiteral("Previous Chunk"), QStringLiteral("Stage Selection"),
                           QStringLiteral("Discard Selected Lines…"), QStringLiteral("Copy Selected Lines")}));
    // The selection is in the first chunk, so the next one is index 1.
    tree->actionInterface()->doAction(QStringLiteral("Next Chunk"));
    EXPECT_EQ(view.selectedHunkIndex(), std::optional<qint64>(1));

    // A view off the screen (a hidden tab) shows none of its lines and buttons to a reader.
    EXPECT_FALSE(added->state().invisible);
    view.hide();
    EXPECT_TRUE(added->state().invisible);
    EXPECT_TRUE(header->state().invisible);
    EXPECT_TRUE(header->child(0)->state().invisible);
    view.show();
    EXPECT_FALSE(header->child(0)->state().invisible);

    view.stagingReview().setCanStageHunks(false);
    view.stagingReview().setCanDiscardHunks(false);
    // The header is asked for again after the permissions change, and its children now follow the
    // new permissions.
    EXPECT_EQ(tree->child(0)->childCount(), 1); // a read-only view keeps the review button
    // Taking the document away empties the tree. The row elements fetched earlier belong to the
    // old document, so nothing below uses them.
    view.setDocument(std::optional<DiffDocument>());
    EXPECT_TRUE(tree->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(tree->childCount(), 0);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("No file selected"));
}

// Connects the view's requests to real staging, so keys change the repository's index and git
// itself confirms the result. The first half stages one line, the second unstages the chunk that
// came of it.
TEST(CoreTextDiffViewStaging, KeyboardStagesALineAndUnstagesAChunkThroughGit)
{
    auto repository = test::repositoryWithChange(QStringLiteral("f.txt"), test::numberedLines(3),
                                                 test::numberedLines(3) + "four\nfive\n");
    CoreTextDiffView view;
    view.stagingReview().setCanStageHunks(true);
    using Request = DiffStagingReview::Request;
    view.stagingReview().setHandledRequests(Request::stageOrUnstageLines | Request::stageOrUnstageHunk);
    QObject::connect(&view.stagingReview(), &DiffStagingReview::stageOrUnstageLinesRequested,
                     [&](qint64 hunk, const DiffLineSet &lines) {
                         // Uses the document the view is showing, since the line indices in the
                         // signal refer to it.
                         test::applyToIndex(repository, *view.document(), hunk, lines, PatchStagingEngine::Mode::stage);
                     });
    QObject::connect(&view.stagingReview(), &DiffStagingReview::stageOrUnstageHunkRequested, [&](qint64 hunk) {
        const DiffDocument &document = *view.document();
        DiffLineSet all;
        // The chunk's line count includes its header, so the end is counted from the header's
        // index, while the walk starts at the first line of content. Context lines are passed
        // over, as there is nothing in them to stage.
        for (qint64 k = document.hunks[hunk].firstContentLineIndex;
             k < document.hunks[hunk].headerLineIndex + document.hunks[hunk].lineCount; ++k) {
            if (document.lines[k].kind == DiffLineKind::addition || document.lines[k].kind == DiffLineKind::deletion)
                all.insert(k);
        }
        test::applyToIndex(repository, document, hunk, all, PatchStagingEngine::Mode::unstage);
    });
    view.setDocument(test::gitDiff(repository));
    ASSERT_TRUE(sendKey(view, Qt::Key_Down)); // "+four"
    ASSERT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_EQ(spoken(view), QStringLiteral("Staging 1 line"));
    // The ":f.txt" form names the file as it is in the index. It has "four" but not "five", which
    // shows that a single line went through.
    EXPECT_EQ(repository.git({QStringLiteral("show"), QStringLiteral(":f.txt")}), test::numberedLines(3) + "four\n");

    // In staged mode the same Space key asks for unstaging. The staged diff is loaded afresh
    // because the index has changed since the first one was made.
    view.stagingReview().setStagedMode(true);
    view.setDocument(test::gitDiff(repository, {QStringLiteral("--cached")}));
    // Alt with Down goes by chunks and selects the chunk's changes, so Space then speaks of the
    // chunk.
    ASSERT_TRUE(sendKey(view, Qt::Key_Down, Qt::AltModifier));
    ASSERT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_EQ(spoken(view), QStringLiteral("Unstaging chunk 1"));
    // An empty staged diff means that the index matches HEAD again.
    EXPECT_TRUE(repository.git({QStringLiteral("diff"), QStringLiteral("--cached")}).isEmpty());
}

// A view that no owner has given its preferences yet paints in the appearance it was made in, also
// when that appearance was set before it was made.
TEST(CoreTextDiffViewScreens, PaintsTheCurrentAppearanceBeforeAnyPreferences)
{
    const test::TestRepository repository =
        test::repositoryWithChange(QStringLiteral("f.txt"), "one\ntwo\n", "one\nTWO\n");
    for (const test::ScreenAppearance appearance : {test::ScreenAppearance::dark, test::ScreenAppearance::light}) {
        SCOPED_TRACE(appearance == test::ScreenAppearance::dark ? "dark" : "light");
        // Has to come before the view is made, since the point is that a new view picks up an
        // appearance that is already set.
        test::applyScreenAppearance(appearance);
        CoreTextDiffView view;
        view.setDocument(test::gitDiff(repository));
        view.resize(600, 300);
        view.show();
        const QImage image = view.grab().toImage();
        // The deleted line's row, right of its text.
        const QColor fill = image.pixelColor(view.viewport()->mapTo(&view, QPoint(view.viewport()->width() - 4,
                                                                                  int(view.rowTop(2) + view.lineHeight() / 2))));
        // Passes when a light fill comes with the light look and a dark fill with the dark one,
        // without tying the test to exact colours.
        EXPECT_EQ(fill.lightnessF() > 0.5, appearance == test::ScreenAppearance::light) << fill.name().toStdString();
    }
    // Leaves the light look in place, so the next test doesn't start in the dark one.
    test::applyScreenAppearance(test::ScreenAppearance::light);
}

// Saves pictures in both looks and checks in them that the selection mark can be told apart, then
// that the pills fit a narrow view and that a view without a document can be rendered.
TEST(CoreTextDiffViewScreens, RendersLightAndDark)
{
    test::TestRepository repository = test::TestRepository::init();
    QByteArray before = "#include <stdio.h>\n\nint main(void)\n{\n\tprintf(\"hello\\n\");\n\treturn 0;\n}\n";
    QByteArray after = "#include <stdio.h>\n\nint main(int argc, char **argv)\n{\n\tprintf(\"hello, %s\\n\", argv[0]);\n"
                       "\t// a comment\n\treturn 0;\n}\n";
    repository = test::repositoryWithChange(QStringLiteral("src/main.c"), before, after);
    CoreTextDiffView view;
    view.stagingReview().setCanStageHunks(true);
    view.stagingReview().setCanDiscardHunks(true);
    view.stagingReview().setHandledRequests(DiffStagingReview::Request::stageOrUnstageHunk |
                                            DiffStagingReview::Request::discardHunk);
    view.setDocument(test::gitDiff(repository));
    view.resize(900, 420);
    view.show();
    view.viewport()->repaint();
    // Waits for lexed lines so that the saved pictures can show syntax colours.
    ASSERT_TRUE(eventually([&] { return !view.highlightCache().isEmpty(); }));
    // After the chunk header come two context lines and the removed main line, so row 4 is the
    // added main line.
    press(view, 4);
    ASSERT_FALSE(view.selectedLines().empty());
    const QStringList written = test::saveScreens(view, QStringLiteral("unified-diff"), QSize(900, 420));
    ASSERT_EQ(written.size(), 2);
    // The selected line's mark stands out from the rows around it and from its own fill, in both looks.
    for (const QString &path : written) {
        const QImage image(path);
        // Reads the pixel at a row's middle height. The picture is of the whole view, so the
        // viewport's point is mapped to the view first.
        const auto pixel = [&](qsizetype row, int x) {
            return image.pixelColor(view.viewport()->mapTo(&view, QPoint(x, int(view.rowTop(row) + view.lineHeight() / 2))));
        };
        // One pixel from the left edge is inside the selection mark; at 8 pixels, used below, the
        // row's own fill shows.
        const QColor mark = pixel(4, 1);
        // The rows above and below are read at the mark's own x, and the selected row beside the
        // mark, so the mark must stand out on each of these sides by at least 3 to 1.
        for (const QColor &around : {pixel(3, 1), pixel(5, 1), pixel(4, 8)})
            EXPECT_GE(test::contrastRatio(mark, around), 3.0) << mark.name().toStdString() << " against "
                                                             << around.name().toStdString() << " in " << path.toStdString();
    }
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("unified-diff"), QSize(420, 240)).size(), 2);
    // In a narrow pane the chunk's pills still fit, whole, beside the header.
    view.resize(420, 240);
    // Lets the resize take effect before the pills are measured against the new viewport width.
    QCoreApplication::processEvents();
    for (const QRectF &pill : {view.hunkReviewedButtonRect(0), view.hunkDiscardButtonRect(0), view.hunkStageButtonRect(0)}) {
        EXPECT_GE(pill.left(), 0);
        EXPECT_LE(pill.right(), view.viewport()->width());
    }
    // With no document set, the view must still paint in both looks.
    CoreTextDiffView empty;
    EXPECT_EQ(test::saveScreens(empty, QStringLiteral("unified-diff-empty"), QSize(420, 240)).size(), 2);
}

} // namespace
} // namespace brindlemoor
