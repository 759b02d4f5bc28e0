/*
 * Shows a diff as rows of equal height in a scroll area and paints the rows that the dirty
 * rectangle meets. A new document passes through documentDidChange(), which drops state keyed by
 * line, picks the rows to show and sizes the scroll range. Painting asks for syntax colours of the
 * drawn lines in the background; their arrival fills m_highlightCache and repaints. Mouse,
 * keyboard and accessibility share m_selectedLines, and m_keyboardSelection is synced from it
 * before a key moves it. Staging and discarding leave the view as requests to m_review.
 */
#include "DiffViews/CoreTextDiffView.h"

#include "Theme/ViewTheme.h"
#include "Diff/IntraLineDiff.h"
#include "DiffViews/DiffAccessibility.h"
#include "DiffViews/SyntaxHighlightedText.h"
#include "Theme/AccessibilityAnnouncer.h"
#include "Support/EngineCall.h"
#include "Text/CountedNoun.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace brindlemoor {

namespace {

// Handed to the built-in highlighter alone; the view's own limits for lexing and drawing are those
// of SyntaxHighlightedText.
constexpr qint64 maxHighlightableLineLength = 1024;

bool isCodeKind(DiffLineKind kind)
{
    return kind == DiffLineKind::context || kind == DiffLineKind::addition || kind == DiffLineKind::deletion;
}

bool isChangedKind(DiffLineKind kind)
{
    return kind == DiffLineKind::addition || kind == DiffLineKind::deletion;
}

bool startsWithDiffGit(const DiffDocument &document, const DiffLineIndex &line)
{
    static constexpr char prefix[] = "diff --git ";
    // Without the terminating zero: 11 bytes. The length is compared first, so that memcmp() does
    // not read beyond a shorter line.
    constexpr qint64 length = sizeof(prefix) - 1;
    return line.displayByteLength >= length &&
           std::memcmp(document.rawBuffer.constData() + line.byteStart, prefix, size_t(length)) == 0;
}

// The bytes the text takes in UTF-8, without encoding it.
qint64 utf8Length(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            // The sizes follow UTF-8: "é" takes 2 bytes, "→" 3, and a surrogate pair 4 for its two
            // units, which is why k moves on once more. "a→" followed by an emoji pair gives 1 + 3
            // + 4 = 8. A lone surrogate counts 3, the size of the replacement character.
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && k + 1 < text.size() && QChar::isLowSurrogate(text[k + 1].unicode())) {
            bytes += 4;
            ++k;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QFont systemFont(double size, QFont::Weight weight)
{
    return viewFont(size, weight);
}

} // namespace

CoreTextDiffView::CoreTextDiffView(QWidget *parent)
    : QAbstractScrollArea(parent),
      m_syntaxHighlighter(std::make_shared<FastNativeSyntaxHighlighter>(maxHighlightableLineLength)),
      m_metrics{monospacedFont(12.5), monospacedFont(11.5, QFont::Medium), monospacedFont(11)},
      m_badgeFont(systemFont(11, QFont::Medium)),
      m_look(DiffViewLook::unresolved(palette())),
      m_accessibilityElementCache(std::make_unique<DiffAccessibilityElements>(*this))
{
    DiffAccessibilityElements::installFactory();
    // A review of the view's own, so that drawing and staging can use m_review without a null test
    // before setStagingReview() is called.
    m_review = new DiffStagingReview(this);
    connect(m_review, &DiffStagingReview::changed, this, &CoreTextDiffView::redraw);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Diff"));
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(false);
    // Resolved now, not at the first palette change: one that never comes would leave the
    // placeholder theme on screen.
    refreshResolvedTheme();
    updateDocumentFrameSize();
}

CoreTextDiffView::~CoreTextDiffView()
{
    // Stops background lexing that nobody will read. A result already on its way finds its
    // QPointer null and is dropped.
    m_highlightTask.cancel();
}

// MARK: state

void CoreTextDiffView::setDocument(std::optional<DiffDocument> document)
{
    // An empty optional becomes a null pointer, the one form in which the rest of the view tests
    // for having no document.
    setDocument(document ? std::make_shared<const DiffDocument>(std::move(*document))
                         : std::shared_ptr<const DiffDocument>());
}

void CoreTextDiffView::setDocument(std::shared_ptr<const DiffDocument> document)
{
    m_document = std::move(document);
    documentDidChange();
}

// Selection and caches are keyed by line index, which means nothing in another document, so they
// are dropped before the new rows are built. The steps below depend on their order: the columns
// are measured over the rows just chosen, and the frame size needs both the columns and the
// gutter.
void CoreTextDiffView::documentDidChange()
{
    m_selectedLines.clear();
    m_selectedHunkIndex.reset();
    m_keyboardSelection.clear();
    m_highlightCache.clear();
    m_intraLineCache.clear();
    m_accessibilityElementCache->reset();
    // Cancelling alone is not enough, as a run may have finished with its result still to be
    // delivered; the result carries the old generation and is turned away by isCurrent.
    ++m_highlightGeneration;
    m_highlightTask.cancel();
    m_highlightTask = {};
    rebuildDisplayIndex();
    // At least four digits, so that small files share one gutter width; a largest line number of
    // 123456 gives six. The gutter is laid out again when the count changes and otherwise kept.
    const int digits = m_document ? std::max(4, int(QString::number(m_document->largestLineNumber()).size())) : 4;
    if (digits != m_gutterDigits) {
        m_gutterDigits = digits;
        layOutGutter();
    }
    recomputeContentColumns();
    updateDocumentFrameSize();
    redraw();
    // Tells assistive technology that the rows, which are this widget's accessible children, are
    // no longer the same.
    QAccessibleEvent reset(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reset);
    // Sent even if nothing was selected, so that a listener holding line indices of the former
    // document lets them go.
    emit lineSelectionChanged(std::nullopt, {});
}

void CoreTextDiffView::setStagingReview(DiffStagingReview &review)
{
    shareStagingReview(*this, m_review, review, &CoreTextDiffView::redraw);
}

void CoreTextDiffView::setEmptyStateTitle(const QString &title)
{
    m_emptyStateTitle = title;
    redraw();
}

void CoreTextDiffView::setSyntaxHighlighter(std::shared_ptr<const SyntaxHighlighter> highlighter)
{
    m_syntaxHighlighter = std::move(highlighter);
}

void CoreTextDiffView::redraw()
{
    viewport()->update();
}

// Tab width comes before the font, because the font branch returns early and measures the frame
// from the column count. A font change alters the size of a column but not how many there are, so
// it does not count them again.
void CoreTextDiffView::applyPreferences(const AppPreferences &preferences)
{
    const DiffViewSettings::Changes changes = m_settings.apply(
        preferences.selectedThemeId, preferences.enableSyntaxColoring && preferences.syntaxColoringInDiffs,
        preferences.showInvisibleCharacters, preferences.tabWidth, preferences.diffFontName, preferences.diffFontSize);
    if (changes.tabWidth) {
        // Syntax spans are in raw positions and survive; word marks are in expanded ones.
        m_intraLineCache.clear();
        recomputeContentColumns();
        updateDocumentFrameSize();
    }
    if (changes.font) {
        // The metrics come first: the frame size is worked out from the new cell width, line
        // height and gutter.
        applyFontMetrics(preferences.diffFontName, preferences.diffFontSize);
        updateDocumentFrameSize();
        refreshResolvedTheme();
        redraw();
        return;
    }
    // The refresh stands on the left so that it runs in either case; with the operands swapped,
    // `||` would skip it whenever a setting had changed.
    if (refreshResolvedTheme() || changes.any)
        redraw();
}

void CoreTextDiffView::applyFontMetrics(const QString &name, double size)
{
    m_metrics = DiffFontMetrics::forFont(name, size);
    layOutGutter();
}

// Room for four digits, or for every digit of the document's largest line number.
void CoreTextDiffView::layOutGutter()
{
    // The old numbers start at 8, then come 12 of gap, the new numbers and 14 of margin. Four
    // digits of 7 points make 28, so the new column starts at 48 and the gutter is 28 + 48 + 14 =
    // 90. Narrow digits of 6 points would give 44 and 84, which the minimums raise to 46 and 88.
    const double digits = std::ceil(m_gutterDigits * QFontMetricsF(m_metrics.gutterFont).horizontalAdvance(QLatin1Char('0')));
    m_gutterNewColumnX = std::max(digits + 8 + 12, 46.0);
    m_gutterWidth = std::max(std::ceil(digits + m_gutterNewColumnX + 14), 88.0);
}

bool CoreTextDiffView::refreshResolvedTheme()
{
    return m_look.refresh(m_settings.selectedThemeId, palette());
}

void CoreTextDiffView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The look holds colours already resolved from the palette, so they have to be resolved again
    // before the redraw.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_look.followPalette(m_settings.selectedThemeId, palette());
        redraw();
    }
}

QString CoreTextDiffView::filePathForLine(const DiffLineIndex &line) const
{
    // A line can belong to no file; it gets an empty path, and the highlighter then an empty
    // extension.
    if (!m_document || line.fileIndex < 0 || line.fileIndex >= m_document->files.size())
        return {};
    return m_document->files[line.fileIndex].displayPath();
}

namespace {

// What the header lines of a lone file's diff say about it, for the summary of an empty diff.
struct FileHeaderFacts {
    bool isNew = false;
    bool isDeleted = false;
    bool isBinary = false;
    QString mode;
    QString renameFrom;
    QString renameTo;

    // Called for one header line after another; the facts add up over the calls, and a line with
    // none of these prefixes changes nothing.
    void read(const QString &text)
    {
        // The text after the prefix: "new file mode 100644" leaves "100644".
        auto rest = [&text](QLatin1String prefix) { return text.mid(prefix.size()); };
        if (text.startsWith(QLatin1String("new file mode "))) {
            isNew = true;
            mode = rest(QLatin1String("new file mode "));
        } else if (text.startsWith(QLatin1String("deleted file mode "))) {
            isDeleted = true;
            mode = rest(QLatin1String("deleted file mode "));
        } else if (text.startsWith(QLatin1String("Binary files ")) || text.startsWith(QLatin1String("GIT binary patch"))) {
            isBinary = true;
        } else if (text.startsWith(QLatin1String("rename from "))) {
            renameFrom = rest(QLatin1String("rename from "));
        } else if (text.startsWith(QLatin1String("rename to "))) {
            renameTo = rest(QLatin1String("rename to "));
        }
    }

    // The order of the tests decides when several facts hold: a renamed binary file reads "Binary
    // file changed". A rename needs both names. Without a recognised fact, as for a plain edit,
    // the file counts as modified.
    [[nodiscard]] QString summary() const
    {
        if (isBinary)
            return QStringLiteral("Binary file changed");
        if (!renameFrom.isEmpty() && !renameTo.isEmpty())
            return QStringLiteral("Renamed ") + renameFrom + QStringLiteral(" → ") + renameTo;
        if (isNew)
            return mode.isEmpty() ? QStringLiteral("New file") : QStringLiteral("New file with mode ") + mode;
        if (isDeleted)
            return mode.isEmpty() ? QStringLiteral("Deleted file") : QStringLiteral("Deleted file (mode ") + mode + QLatin1Char(')');
        return QStringLiteral("Modified file");
    }
};

} // namespace

// Chooses the document lines that get a row: display row r shows line m_visibleLineIndices[r].
// Changed, context, chunk header and no-newline lines are shown. File header lines are hidden for
// a lone file, where they feed the summary instead, and give one row per file otherwise.
void CoreTextDiffView::rebuildDisplayIndex()
{
    // Cleared before the early return, so that having no document leaves no rows, pairs or summary
    // behind.
    m_visibleLineIndices.clear();
    m_pairedChangeLines.clear();
    m_pairedHunks.clear();
    m_summaryLine1.clear();
    m_summaryLine2.clear();
    if (!m_document || m_document->lines.isEmpty())
        return;
    const DiffDocument &document = *m_document;
    // The rows' room is kept between documents, but not a huge one's for a small one.
    if (m_visibleLineIndices.capacity() > 2 * document.lines.size())
        m_visibleLineIndices = QList<qint64>();
    // Written through a pointer: appending one row at a time cost more than the loop around it.
    m_visibleLineIndices.reserve(document.lines.size()); // exactly: growing by resize alone over-allocates
    // Sized for the case that each line is shown, filled from the front and cut to the real count
    // after the loop. The list must not be resized in between, or shownRows would point at freed
    // memory.
    m_visibleLineIndices.resize(document.lines.size());
    qint64 *shownRows = m_visibleLineIndices.data();
    qsizetype shownCount = 0;
    const bool multi = document.files.size() > 1;
    qint64 insertions = 0;
    qint64 deletions = 0;
    FileHeaderFacts facts;
    const qint64 files = document.files.size();
    // Marks files that already have their header row. Left empty for a lone file, whose branch
    // does not use it.
    std::vector<bool> shownFiles(multi ? size_t(files) : 0, false);
    for (qint64 i = 0; i < document.lines.size(); ++i) {
        const DiffLineIndex &line = document.lines[i];
        switch (line.kind) {
        case DiffLineKind::addition:
            ++insertions;
            shownRows[shownCount++] = i;
            break;
        case DiffLineKind::deletion:
            ++deletions;
            shownRows[shownCount++] = i;
            break;
        case DiffLineKind::hunkHeader:
        case DiffLineKind::context:
        case DiffLineKind::noNewlineMarker:
            shownRows[shownCount++] = i;
            break;
        case DiffLineKind::fileHeader: {
            if (multi) {
                // Thousands of files: read the raw bytes rather than make a string of every header line.
                if (startsWithDiffGit(document, line) && line.fileIndex >= 0 && line.fileIndex < files &&
                    !shownFiles[size_t(line.fileIndex)]) {
                    // Set so that another such line with the same file index adds no second row.
                    shownFiles[size_t(line.fileIndex)] = true;
                    shownRows[shownCount++] = i;
                }
                break;
            }
            // The summary needs the start of a header line alone, so a long one is read to 256 at
            // most.
            facts.read(document.displayText(i, 256));
            break;
        }
        }
    }
    // Lines were visited in document order, so the indices that remain are ascending.
    m_visibleLineIndices.resize(shownCount);
    m_summaryLine1 = multi ? QString::number(document.files.size()) + QStringLiteral(" files changed") : facts.summary();

    // A mode change or a pure rename has neither chunks nor changed lines and gets the second
    // text; otherwise the line reads like "3 chunks, 12 insertions, 4 deletions".
    if (!multi && facts.isBinary)
        m_summaryLine2 = QStringLiteral("Binary content cannot be shown as a text diff");
    else if (document.hunks.isEmpty() && insertions == 0 && deletions == 0)
        m_summaryLine2 = QStringLiteral("No text content changes");
    else
        m_summaryLine2 = countedNoun(document.hunks.size(), "chunk", "chunks") +
                         QStringLiteral(", ") +
                         countedNoun(insertions, "insertion", "insertions") +
                         QStringLiteral(", ") +
                         countedNoun(deletions, "deletion", "deletions");
}

// Estimates the widest row without laying out text: bytes stand for columns, and a tab counts as
// tabWidth. At a tab width of 4, a line of 10 bytes with 2 tabs gives 10 + 3 × 2 = 16 columns.
void CoreTextDiffView::recomputeContentColumns()
{
    m_maxVisibleLineColumns = 0;
    m_hasTruncatedVisibleLine = false;
    if (!m_document || m_visibleLineIndices.isEmpty())
        return;
    const DiffDocument &document = *m_document;
    const qint64 extra = std::max<qint64>(m_settings.tabWidth - 1, 0);
    const char *raw = document.rawBuffer.constData();
    qint64 widest = 0;
    for (qint64 index : std::as_const(m_visibleLineIndices)) {
        const DiffLineIndex &line = document.lines[index];
        qint64 columns = 0;
        // Such a row shows the file's path in place of the raw header line, as rowText() does, so
        // the path is what has to be measured.
        if (line.kind == DiffLineKind::fileHeader && line.fileIndex >= 0 && line.fileIndex < document.files.size()) {
            columns = utf8Length(document.files[line.fileIndex].displayPath());
        } else {
            const qint64 n = std::min(line.displayByteLength, SyntaxHighlightedText::drawByteLimit);
            // Noted before the shortcut below, which would otherwise step over a cut line that is
            // not the widest and lose the room for its badge.
            if (line.displayByteLength > SyntaxHighlightedText::drawByteLimit)
                m_hasTruncatedVisibleLine = true;
            // Even all tabs would not make this line the widest: its tabs need no counting.
            if (n + extra * n <= widest)
                continue;
            qint64 tabs = 0;
            const char *end = raw + line.byteStart + n;
            // Jumps from tab to tab; ++p steps past the one found. When that reaches the end,
            // memchr() searches zero bytes, returns null and ends the loop.
            for (const char *p = raw + line.byteStart; (p = static_cast<const char *>(std::memchr(p, '\t', size_t(end - p))));
                 ++p)
                ++tabs;
            columns = n + extra * tabs;
        }
        widest = std::max(widest, columns);
    }
    m_maxVisibleLineColumns = 1 + widest;
}

// An estimate of what the view itself keeps for its document: the row list, the line pairs and the
// two per-line caches. The document is shared and is not counted.
qint64 CoreTextDiffView::retainedBytes() const
{
    // Hash nodes hold key and value plus about a pointer of span bookkeeping.
    constexpr qint64 node = 2 * sizeof(qint64) + sizeof(void *);
    qint64 bytes = m_visibleLineIndices.capacity() * qint64(sizeof(qint64));
    bytes += qint64(m_pairedChangeLines.capacity()) * node;
    for (const auto &spans : m_highlightCache)
        bytes += node + spans.capacity() * qint64(sizeof(SyntaxTokenSpan));
    for (const auto &ranges : m_intraLineCache)
        bytes += node + ranges.capacity() * qint64(sizeof(Utf16Range));
    return bytes;
}

// Measured on a long sample text, so the scroll range does not depend on which badge is drawn. The
// 16 is the capsule's inner padding in drawTruncationBadge(), the 10 its distance from the text in
// drawRow(); they have to change together.
double CoreTextDiffView::truncationBadgeReserve() const
{
    return std::ceil(QFontMetricsF(m_badgeFont).horizontalAdvance(QStringLiteral("… truncated (9999.9 MB)"))) + 16 + 10;
}

// Turns rows and columns into the document's size and the scroll bars' ranges. It has to run after
// a change of rows, columns, font, gutter or viewport size, since nothing else updates the ranges.
void CoreTextDiffView::updateDocumentFrameSize()
{
    const bool hasLines = m_document && !m_document->lines.isEmpty();
    const qsizetype rows = m_visibleLineIndices.size();
    const QSize viewportSize = viewport()->size();
    const double reserve = m_hasTruncatedVisibleLine ? truncationBadgeReserve() : 0;
    // Rounded up to a hundredth, so 7.526 becomes 7.53 and the error over a long line falls on the
    // wide side. The minimum of 1 keeps the width from collapsing when the font reports no
    // advance.
    const double cell =
        std::max(std::ceil(QFontMetricsF(m_metrics.monoFont).horizontalAdvance(QLatin1Char('M')) * 100) / 100, 1.0);
    double width = reserve + m_gutterWidth + textPaddingLeft + cell * double(m_maxVisibleLineColumns) + 44;
    // At least as large as the viewport in both directions, so that the fills reach its edges and
    // a small diff has nothing to scroll.
    width = std::max(width, double(viewportSize.width()));
    double height = (hasLines ? summaryBannerHeight : 0) + m_metrics.lineHeight * double(rows) + 28;
    height = std::max(height, double(viewportSize.height()));
    m_documentSize = QSizeF(std::ceil(width), height);
    // The last position shows the document's far edge at the viewport's: 1500 points in a viewport
    // of 900 scroll from 0 to 600.
    horizontalScrollBar()->setRange(0, std::max(0, int(m_documentSize.width()) - viewportSize.width()));
    horizontalScrollBar()->setPageStep(viewportSize.width());
    horizontalScrollBar()->setSingleStep(int(cell * 4));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_documentSize.height())) - viewportSize.height()));
    verticalScrollBar()->setPageStep(viewportSize.height());
    verticalScrollBar()->setSingleStep(int(m_metrics.lineHeight));
}

void CoreTextDiffView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateDocumentFrameSize();
}

void CoreTextDiffView::scrollContentsBy(int, int)
{
    // The scroll bars' values are the whole scroll state, and painting and hit testing read them
    // afresh, so a repaint is enough.
    redraw();
}

// The display rows that a rectangle in document coordinates meets, as a half-open range. From 100
// to 200 points below the banner, with rows of 20, it gives 5 and 11: the bottom is rounded up and
// one row is added as a margin. Both ends are capped at the row count, so the result can index
// m_visibleLineIndices directly.
std::pair<qsizetype, qsizetype> CoreTextDiffView::visibleLineRange(const QRectF &rect) const
{
    const qsizetype rows = m_visibleLineIndices.size();
    if (rows == 0)
        return {0, 0};
    const auto first = std::min<qsizetype>(
        qsizetype(std::floor(std::max(rect.top() - summaryBannerHeight, 0.0) / m_metrics.lineHeight)), rows);
    const auto last = std::min<qsizetype>(
        qsizetype(std::ceil(std::max(rect.bottom() - summaryBannerHeight, 0.0) / m_metrics.lineHeight)) + 1, rows);
    return {first, std::max(first, last)};
}

QRectF CoreTextDiffView::visibleRect() const
{
    return QRectF(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                  viewport()->height());
}

// Scrolls vertically and by the least amount: with 200 to 500 in view, a rectangle ending at 560
// scrolls to 260. The top is tested first, so it wins when the rectangle sticks out on both sides.
void CoreTextDiffView::scrollRectToVisible(const QRectF &rect)
{
    const QRectF visible = visibleRect();
    QScrollBar *bar = verticalScrollBar();
    if (rect.top() < visible.top())
        bar->setValue(int(std::floor(rect.top())));
    else if (rect.bottom() > visible.bottom())
        bar->setValue(int(std::ceil(rect.bottom() - visible.height())));
}

QPointF CoreTextDiffView::documentPoint(const QPoint &viewportPosition) const
{
    // The reverse of the translation in paintEvent(); hit tests work in document coordinates.
    return QPointF(viewportPosition) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// MARK: drawing

bool CoreTextDiffView::stageOn() const
{
    // The review's mode has to permit staging and the request has to be handled. Drawing, placing
    // and hit testing of the pill ask this one function, so an undrawn pill takes no room and
    // cannot be clicked.
    return m_review->canStageHunks() && m_review->handles(DiffStagingReview::Request::stageOrUnstageHunk);
}

bool CoreTextDiffView::discardOn() const
{
    return m_review->canDiscardHunks() && m_review->handles(DiffStagingReview::Request::discardHunk);
}

// The widest of a pill's alternative titles, so that it keeps its size and its neighbours their
// place when the title switches, as between staging and unstaging. The 24 is 12 of padding on
// either side.
double CoreTextDiffView::pillWidth(const QStringList &titles) const
{
    const QFontMetricsF metrics(m_badgeFont);
    double widest = 0;
    for (const QString &title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    return std::ceil(widest) + 24;
}

double CoreTextDiffView::pillRight() const
{
    // Right-aligned to the visible width. The header's text keeps up to 320 beside the gutter, but
    // gives that room up before a pill is cut; only pills wider than the view run past its edge.
    double pills = pillWidth(ChunkPillTitles::review);
    if (stageOn())
        pills += pillSpacing + pillWidth(ChunkPillTitles::stage);
    if (discardOn())
        pills += pillSpacing + pillWidth(ChunkPillTitles::discard);
    const double visible = double(viewport()->width()) - 14;
    // With a gutter of 88 and pills of 250 in total, a view 1000 wide puts the right edge at 986.
    // One only 214 wide leaves 200, less than the 258 the pills need, so the edge stays at 258 and
    // the leftmost pill starts at 8.
    return std::max(std::min(m_gutterWidth + 320, 8 + pills), visible);
}

static QRectF pillRect(double x, double width, double y, double lineHeight)
{
    // Centred in the row: a line height of 20 gives a pill of 15 that starts 2.5 down. At small
    // fonts the height stops at 14.
    const double h = std::max(lineHeight - 5, 14.0);
    return QRectF(x, y + (lineHeight - h) / 2, width, h);
}

// Stage stands rightmost, discard to its left and review to the left of both; a pill that is off
// leaves its place to the next. pillRight() adds up the same widths and gaps, so a change to this
// row of pills has to be made there too.
QRectF CoreTextDiffView::hunkStageButtonRect(double y) const
{
    const double width = pillWidth(ChunkPillTitles::stage);
    return pillRect(pillRight() - width, width, y, m_metrics.lineHeight);
}

QRectF CoreTextDiffView::hunkDiscardButtonRect(double y) const
{
    const double width = pillWidth(ChunkPillTitles::discard);
    const double x = pillRight() - (stageOn() ? pillWidth(ChunkPillTitles::stage) + pillSpacing : 0) - width;
    return pillRect(x, width, y, m_metrics.lineHeight);
}

QRectF CoreTextDiffView::hunkReviewedButtonRect(double y) const
{
    const double width = pillWidth(ChunkPillTitles::review);
    const double x = pillRight() - (stageOn() ? pillWidth(ChunkPillTitles::stage) + pillSpacing : 0) -
                     (discardOn() ? pillWidth(ChunkPillTitles::discard) + pillSpacing : 0) - width;
    return pillRect(x, width, y, m_metrics.lineHeight);
}

// Looked up by the chunk's content hash, not its index, so a mark holds for the same content at
// another place in a new diff. A header that belongs to no chunk has an index below zero and
// counts as not reviewed.
bool CoreTextDiffView::isReviewed(qint64 hunkIndex) const
{
    return m_document && hunkIndex >= 0 && hunkIndex < m_document->hunks.size() &&
           m_review->reviewedContentHashes().contains(m_document->hunks[hunkIndex].contentHash);
}

QColor CoreTextDiffView::hunkBarBackgroundColor(bool reviewed) const
{
    if (!reviewed)
        return m_look.surface.chrome;
    const bool dark = m_look.theme.palette.isDark;
    return blendColor(m_look.surface.chrome, DiffTints::teal(dark), dark ? 0.16 : 0.12);
}

// What a row draws: its text, a badge if the text was cut, and the colours of its parts. An index
// outside the document gives an empty row. Colours are filled in for code lines alone; headers and
// markers keep the one base colour that drawRow() gives them.
CoreTextDiffView::RowText CoreTextDiffView::rowText(qint64 i) const
{
    RowText row;
    if (!m_document || i < 0 || i >= m_document->lines.size())
        return row;
    const DiffLineIndex &line = m_document->lines[i];
    if (line.kind == DiffLineKind::fileHeader && line.fileIndex >= 0 && line.fileIndex < m_document->files.size()) {
        row.text = m_document->files[line.fileIndex].displayPath();
        return row;
    }
    const DiffRenderedLine rendered = m_document->renderedLine(i, SyntaxHighlightedText::drawByteLimit);
    row.text = rendered.text;
    row.badge = rendered.truncationBadge();
    if (!isCodeKind(line.kind))
        return row;
    // Also keeps removeFirst() below from running for an empty text.
    if (row.text.isEmpty())
        return row;
    // Lines the lexer has not coloured yet are drawn plain, never lexed here on the GUI thread.
    const auto spans = m_highlightCache.constFind(i);
    HighlightedLine highlighted = SyntaxHighlightedText::attributed(
        row.text, {}, m_look.theme, 1, m_settings.syntaxColoringEnabled, m_settings.showInvisibleCharacters, m_settings.tabWidth,
        spans != m_highlightCache.constEnd() ? *spans : QList<SyntaxTokenSpan>{});
    // The highlighted text replaces the raw one, because its colour ranges count positions in the
    // text as it will be drawn.
    row.text = std::move(highlighted.text);
    highlighted.colours.removeFirst(); // the base colour is the row's
    row.colours = std::move(highlighted.colours);
    return row;
}

// Pairing only the chunks that are drawn keeps the first screen of a huge diff as cheap as one screen.
void CoreTextDiffView::pairChangedLines(qint64 hunkIndex)
{
    // Called again for each line of a chunk that is drawn; the set makes repeated calls cheap.
    if (!m_document || hunkIndex < 0 || hunkIndex >= m_document->hunks.size() || m_pairedHunks.contains(hunkIndex))
        return;
    // Recorded even if the pairing finds nothing, so that a chunk without pairs is not searched
    // again on the next paint.
    m_pairedHunks.insert(hunkIndex);
    const DiffHunkDescriptor &hunk = m_document->hunks[hunkIndex];
    IntraLineDiff::pairChangedLines(*m_document, hunk.firstContentLineIndex,
                                    hunk.headerLineIndex + hunk.lineCount, m_pairedChangeLines);
}

// The ranges of line i that differ from its partner, worked out on first use. A pair is compared
// once and the answer stored for both lines, so drawing the second finds it in the cache.
// Positions count from after the +/- column.
QList<Utf16Range> CoreTextDiffView::intraLineRanges(qint64 i)
{
    const auto cached = m_intraLineCache.constFind(i);
    if (cached != m_intraLineCache.constEnd())
        return *cached;
    if (m_document && i >= 0 && i < m_document->lineCount())
        pairChangedLines(m_document->lines[i].hunkIndex);
    const auto partner = m_pairedChangeLines.constFind(i);
    if (!m_document || partner == m_pairedChangeLines.constEnd() || *partner < 0 ||
        *partner >= m_document->lines.size()) {
        // An empty entry stands for "no marks" and spares the lookup on later paints.
        m_intraLineCache.insert(i, {});
        return {};
    }
    // Either line of the pair may be drawn first; the comparison still needs the deletion as the
    // old side.
    const bool isDeletion = m_document->lines[i].kind == DiffLineKind::deletion;
    const qint64 oldLine = isDeletion ? i : *partner;
    const qint64 newLine = isDeletion ? *partner : i;
    auto codeOf = [this](qint64 line) {
        // Drops the +/- column and expands tabs before comparing, as the ranges are applied to
        // text with expanded tabs. At a tab width of 4, "+\tx" becomes four spaces and "x", so a
        // mark on "x" starts at 4. A new tab width therefore empties m_intraLineCache.
        QString text = m_document->renderedLine(line, SyntaxHighlightedText::drawByteLimit).text.mid(1);
        if (text.contains(QLatin1Char('\t')))
            text.replace(QLatin1Char('\t'), QString(m_settings.tabWidth, QLatin1Char(' ')));
        return text;
    };
    const auto result = IntraLineDiff::compute(codeOf(oldLine), codeOf(newLine));
    // A comparison without a result is stored as no ranges for both lines, so it is not tried
    // again.
    m_intraLineCache.insert(oldLine, result ? result->oldRanges : QList<Utf16Range>{});
    m_intraLineCache.insert(newLine, result ? result->newRanges : QList<Utf16Range>{});
    return m_intraLineCache.value(i);
}

void CoreTextDiffView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // From here on drawing uses document coordinates, and the dirty rectangle is moved to match.
    painter.translate(-offset);
    const QRectF dirty = QRectF(event->rect()).translated(offset);
    painter.fillRect(dirty, m_look.surface.background);
    if (!m_document || m_document->lines.isEmpty()) {
        // The empty state is centred in the viewport, so the scroll translation is taken back
        // first.
        painter.resetTransform();
        drawEmptyState(painter);
        return;
    }
    if (dirty.top() < summaryBannerHeight)
        drawSummaryBanner(painter);
    if (m_visibleLineIndices.isEmpty())
        return;
    const auto [first, last] = visibleLineRange(dirty);
    // Document line indices of the rows about to be drawn, for the highlighter; the drawing loop
    // needs the display row as well and goes over the range itself.
    QList<qint64> lines;
    lines.reserve(last - first);
    for (qsizetype r = first; r < last; ++r)
        lines.append(m_visibleLineIndices[r]);
    // Does not wait: lines without colours are drawn plain in this pass and repainted when their
    // spans arrive.
    scheduleViewportHighlighting(lines);
    // The line beside the gutter starts below the banner, which has no gutter.
    const double top = std::max(dirty.top(), summaryBannerHeight);
    if (dirty.bottom() > top)
        painter.fillRect(QRectF(m_gutterWidth, top, 1, dirty.bottom() - top), m_look.surface.hairline);
    for (qsizetype r = first; r < last; ++r)
        drawRow(painter, r, m_visibleLineIndices[r]);
}

void CoreTextDiffView::drawSummaryBanner(QPainter &painter)
{
    const double width = m_documentSize.width();
    // Placed at the document's top and as wide as the document, so the banner scrolls away with
    // the rows.
    painter.fillRect(QRectF(0, 0, width, summaryBannerHeight), m_look.surface.background);
    painter.setFont(systemFont(12, QFont::Medium));
    painter.setPen(m_look.surface.secondaryText);
    const QFontMetricsF first(painter.font());
    painter.drawText(QPointF(14, 7 + first.ascent()), m_summaryLine1);
    painter.setFont(systemFont(12, QFont::Normal));
    painter.setPen(m_look.surface.tertiaryText);
    painter.drawText(QPointF(14, 24 + QFontMetricsF(painter.font()).ascent()), m_summaryLine2);
    painter.fillRect(QRectF(0, 47, width, 1), m_look.surface.hairline);
}

void CoreTextDiffView::drawEmptyState(QPainter &painter)
{
    const double w = viewport()->width();
    const double h = viewport()->height();
    // The line around which icon and title are stacked, a little above the middle. In a viewport
    // 600 high it is at 286: the icon takes 236 to 280 and the title starts at 290.
    const double c = h / 2 - 14;
    const QIcon icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (!icon.isNull()) {
        QPixmap pixmap = icon.pixmap(44, 44);
        {
            // SourceAtop colours the icon's own pixels and leaves the transparent ones. The inner
            // scope ends this painter before the pixmap is drawn, since a pixmap must not be read
            // while it is being painted on.
            QPainter tint(&pixmap);
            tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            tint.fillRect(pixmap.rect(), withAlpha(m_look.surface.tertiaryText, 0.55));
        }
        painter.drawPixmap(QPointF(w / 2 - 22, c - 44 - 6), pixmap);
    }
    painter.setFont(systemFont(13.5, QFont::Normal));
    painter.setPen(m_look.surface.tertiaryText);
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF(w / 2 - metrics.horizontalAdvance(m_emptyStateTitle) / 2, c + 4 + metrics.ascent()),
                     m_emptyStateTitle);
}

// Paints one row from back to front: fill, gutter, word marks, text, badge and pills. displayRow
// gives the position, i the document line; the two differ as soon as a line before this one is
// hidden.
void CoreTextDiffView::drawRow(QPainter &painter, qsizetype displayRow, qint64 i)
{
    const DiffLineIndex &line = m_document->lines[i];
    const double y = rowTop(displayRow);
    // Reaches at least to the visible right edge, so that the fill leaves no gap there.
    const double width = std::max(m_documentSize.width(), visibleRect().right());
    const bool selected = m_selectedLines.count(i) > 0;
    drawRowBackground(painter, line, y, width, selected);
    drawGutter(painter, line, y);

    // Text.
    const bool header = line.kind == DiffLineKind::fileHeader || line.kind == DiffLineKind::hunkHeader;
    const QFont &font = header ? m_metrics.hunkFont : m_metrics.monoFont;
    const double baseline = header ? m_metrics.hunkBaseline : m_metrics.monoBaseline;
    QColor textColour = m_look.theme.plainText;
    if (header)
        textColour = m_look.surface.secondaryText;
    else if (line.kind == DiffLineKind::noNewlineMarker)
        textColour = m_look.surface.tertiaryText;
    const RowText row = rowText(i);
    QTextLayout layout(row.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // The base range covers the whole row and comes first; the token ranges after it replace its
    // colour where they lie, and the text between them keeps it.
    QTextLayout::FormatRange base;
    base.start = 0;
    base.length = int(row.text.size());
    base.format.setForeground(textColour);
    formats.append(base);
    for (const auto &[range, colour] : row.colours) {
        QTextLayout::FormatRange format;
        format.start = int(range.location);
        format.length = int(range.length);
        format.format.setForeground(colour);
        formats.append(format);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    // A width no row reaches, so the line is not limited to its default. createLine() can also
    // return an invalid line, which is why the uses of textLine below test for it.
    if (textLine.isValid())
        textLine.setLineWidth(1e7);
    layout.endLayout();
    // Headers have no line numbers, so their text starts near the left edge instead of after the
    // gutter.
    const double x = header ? 14 : m_gutterWidth + textPaddingLeft;

    // Drawn before the text, which would otherwise be covered by the marks.
    if (isChangedKind(line.kind) && textLine.isValid())
        drawIntraLineMarks(painter, line, i, textLine, row.text.size(), x, y);
    if (textLine.isValid()) {
        // A hunk header's text stops short of its action pills, which would otherwise cover it in a
        // narrow view.
        const bool beforePills = line.kind == DiffLineKind::hunkHeader && line.hunkIndex >= 0;
        if (beforePills) {
            painter.save();
            painter.setClipRect(QRectF(0, y, std::max(0.0, hunkReviewedButtonRect(y).left() - 8), m_metrics.lineHeight));
        }
        // draw() takes the top of the layout, so the ascent is subtracted to put the baseline
        // where the row wants it. With y 100, a baseline of 15 and an ascent of 12 the layout
        // starts at 103 and its baseline is at 115.
        layout.draw(&painter, QPointF(x, y + baseline - textLine.ascent()));
        if (beforePills)
            painter.restore();
    }
    if (row.badge && textLine.isValid())
        drawTruncationBadge(painter, *row.badge, x + textLine.naturalTextWidth() + 10, y);
    // Comes last, so the pills lie over the header's fill. The test matches the one for the clip
    // above: a header outside a chunk has no pills and keeps its full width for text.
    if (line.kind == DiffLineKind::hunkHeader && line.hunkIndex >= 0)
        drawHunkHeaderActions(painter, line.hunkIndex, y);
}

// The row's fill by its kind, and the accent bar of a selected row.
void CoreTextDiffView::drawRowBackground(QPainter &painter, const DiffLineIndex &line, double y, double width,
                                         bool selected)
{
    const QRectF rowRect(0, y, width, m_metrics.lineHeight);
    // A selected changed row keeps its red or green and shows it more strongly, so its kind stays
    // readable.
    const double alpha = selected ? 0.95 : 0.66;
    switch (line.kind) {
    case DiffLineKind::fileHeader:
        painter.fillRect(rowRect, m_look.surface.chrome);
        break;
    case DiffLineKind::hunkHeader:
        painter.fillRect(rowRect, hunkBarBackgroundColor(isReviewed(line.hunkIndex)));
        painter.fillRect(QRectF(0, y, width, 0.5), m_look.surface.hairline);
        painter.fillRect(QRectF(0, y + m_metrics.lineHeight - 0.5, width, 0.5), m_look.surface.hairline);
        break;
    case DiffLineKind::addition:
        painter.fillRect(rowRect, withAlpha(m_look.theme.addedBackground, alpha));
        break;
    case DiffLineKind::deletion:
        painter.fillRect(rowRect, withAlpha(m_look.theme.deletedBackground, alpha));
        break;
    case DiffLineKind::context:
    case DiffLineKind::noNewlineMarker:
        if (selected)
            painter.fillRect(rowRect, withAlpha(m_look.theme.selection, 0.45));
        break;
    }
    // Drawn after the fill, which starts at the same left edge and would cover it.
    if (selected)
        painter.fillRect(QRectF(0, y, 3, m_metrics.lineHeight), DiffTints::accent(palette()));
}

// The old and new line numbers; header rows have none.
void CoreTextDiffView::drawGutter(QPainter &painter, const DiffLineIndex &line, double y)
{
    if (line.kind == DiffLineKind::fileHeader || line.kind == DiffLineKind::hunkHeader)
        return;
    painter.setFont(m_metrics.gutterFont);
    painter.setPen(m_look.surface.tertiaryText);
    const double baseline = y + m_metrics.gutterTextInset + QFontMetricsF(m_metrics.gutterFont).ascent();
    // A number of zero or less means that the line does not exist on that side. The padding to
    // m_gutterDigits right-aligns the numbers: 42 becomes two spaces and "42" at four digits,
    // which lines up as long as a space is as wide as a digit.
    if (line.oldLineNumber > 0)
        painter.drawText(QPointF(8, baseline), QString::asprintf("%*d", m_gutterDigits, int(line.oldLineNumber)));
    if (line.newLineNumber > 0)
        painter.drawText(QPointF(m_gutterNewColumnX, baseline),
                         QString::asprintf("%*d", m_gutterDigits, int(line.newLineNumber)));
}

// The changed words of a changed line, marked under the text laid out in `textLine` at `x`.
void CoreTextDiffView::drawIntraLineMarks(QPainter &painter, const DiffLineIndex &line, qint64 i,
                                          const QTextLine &textLine, qint64 length, double x, double y)
{
    const QList<Utf16Range> ranges = intraLineRanges(i);
    if (ranges.isEmpty())
        return;
    const bool dark = m_look.theme.palette.isDark;
    const bool added = line.kind == DiffLineKind::addition;
    const QColor markBase = added ? m_look.theme.addedBackground : m_look.theme.deletedBackground;
    const QColor mark = blendColor(markBase, added ? DiffTints::green(dark) : DiffTints::red(dark), dark ? 0.3 : 0.22);
    QPainterPath path;
    // Neighbouring marks are widened and may overlap. Winding fill paints the overlap like the
    // rest, where the default odd-even rule would leave a hole.
    path.setFillRule(Qt::WindingFill);
    for (const Utf16Range &range : ranges) {
        // The ranges count from after the +/- column, which the drawn text still has, hence the 1.
        // The end is held to the text's length: location 4 and length 3 give 5 to 8, or 5 to 7 in
        // a text of 7.
        const qint64 s = range.location + 1;
        const qint64 e = std::min(s + range.length, length);
        if (s >= e)
            continue;
        const double x1 = textLine.cursorToX(int(s));
        const double x2 = textLine.cursorToX(int(e));
        // One point wider than the text on either side, and at least 3 wide so that a very narrow
        // change stays visible.
        path.addRoundedRect(QRectF(x + x1 - 1, y + 2, std::max(x2 - x1 + 2, 3.0), m_metrics.lineHeight - 4), 3, 3);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, mark);
    painter.restore();
}

void CoreTextDiffView::drawTruncationBadge(QPainter &painter, const QString &text, double x, double y)
{
    const QFontMetricsF metrics(m_badgeFont);
    const double h = std::max(m_metrics.lineHeight - 6, 14.0);
    // The text is inset by 8 on both sides, the 16 that truncationBadgeReserve() sets aside.
    const QRectF capsule(x, y + (m_metrics.lineHeight - h) / 2, std::ceil(metrics.horizontalAdvance(text)) + 16, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_look.surface.hairline, 1));
    painter.setBrush(m_look.surface.chrome);
    painter.drawRoundedRect(capsule, h / 2, h / 2);
    painter.setFont(m_badgeFont);
    painter.setPen(m_look.surface.secondaryText);
    painter.drawText(QPointF(capsule.left() + 8, capsule.center().y() - metrics.height() / 2 + metrics.ascent()), text);
    painter.restore();
}

void CoreTextDiffView::drawPill(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &outline,
                                const QString &title, const QColor &titleColour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 0.75));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), 5, 5);
    painter.setFont(m_badgeFont);
    painter.setPen(titleColour);
    const QFontMetricsF metrics(m_badgeFont);
    painter.drawText(QPointF(rect.center().x() - metrics.horizontalAdvance(title) / 2,
                             rect.center().y() - metrics.height() / 2 + metrics.ascent()),
                     title);
    painter.restore();
}

// The review pill is drawn in every case, while the other two depend on stageOn() and discardOn().
// The second title of a pair is the one for the reviewed or staged state.
void CoreTextDiffView::drawHunkHeaderActions(QPainter &painter, qint64 hunkIndex, double y)
{
    const bool reviewed = isReviewed(hunkIndex);
    const bool dark = m_look.theme.palette.isDark;
    drawPill(painter, hunkReviewedButtonRect(y),
             reviewed ? blendColor(m_look.surface.pillFill, DiffTints::teal(dark), 0.32) : m_look.surface.pillFill,
             m_look.surface.hairline, reviewed ? ChunkPillTitles::review[1] : ChunkPillTitles::review[0], m_look.surface.pillText);
    if (stageOn())
        drawPill(painter, hunkStageButtonRect(y), m_look.surface.pillFill, m_look.surface.hairline,
                 m_review->isStagedMode() ? ChunkPillTitles::stage[1] : ChunkPillTitles::stage[0], m_look.surface.pillText);
    if (discardOn())
        drawPill(painter, hunkDiscardButtonRect(y), blendColor(m_look.surface.pillFill, m_look.surface.destructiveText, 0.08),
                 withAlpha(m_look.surface.destructiveText, 0.45), ChunkPillTitles::discard[0], m_look.surface.destructiveText);
}

// Collects the drawn code lines that have no cache entry, lexes them in the background and stores
// the spans. An entry, even an empty one, means that a line is settled. This runs on each paint,
// so lines already settled must cost no more than a lookup.
void CoreTextDiffView::scheduleViewportHighlighting(const QList<qint64> &lineIndices)
{
    if (!m_document)
        return;
    struct Request {
        qint64 line;
        QString code;
        QString extension;
    };
    QList<Request> requests;
    for (qint64 i : lineIndices) {
        if (m_highlightCache.contains(i))
            continue;
        const DiffLineIndex &line = m_document->lines[i];
        if (!isCodeKind(line.kind))
            continue;
        // A line of one byte has nothing after its +/- column, and one over the lexing limit stays
        // plain; the empty entry keeps both from being looked at again.
        if (line.displayByteLength < 2 || line.displayByteLength > SyntaxHighlightedText::lexByteLimit) {
            m_highlightCache.insert(i, {});
            continue;
        }
        const QString text = m_document->displayText(i, SyntaxHighlightedText::lexByteLimit);
        if (text.size() < 2)
            continue;
        // The lexer gets the code without its +/- column, and the file's suffix to choose a
        // language by: "src/main.cpp" gives "cpp".
        requests.append({i, text.mid(1), QFileInfo(filePathForLine(line)).suffix()});
    }
    // Returns before the cancel below, so a repaint that needs nothing new does not stop a run
    // still at work.
    if (requests.isEmpty())
        return;
    const quint64 generation = m_highlightGeneration;
    // A newer request replaces the running one. Lines that the cancelled run did not deliver have
    // no cache entry, so they are asked for again when they are next drawn.
    m_highlightTask.cancel();
    m_highlightTask = TaskHandle::start();
    QPointer<CoreTextDiffView> self(this);
    EngineCallOptions options = EngineCallOptions::cancelledBy(m_highlightTask.token());
    // Refuses a result if the view is gone or has taken another document since, as its line
    // indices would then point at other lines.
    options.isCurrent = [self, generation] { return self && self->m_highlightGeneration == generation; };
    EngineCall::start(
        this,
        [requests = std::move(requests), highlighter = m_syntaxHighlighter](const CancellationToken &token) {
            // Works on captured copies and a shared highlighter and does not touch the view, which
            // belongs to the GUI thread.
            QList<std::pair<qint64, QList<SyntaxTokenSpan>>> results;
            for (const Request &request : requests) {
                // Tested between lines, so a cancelled run ends after the line it is working on.
                if (token.isCancelled())
                    return QList<std::pair<qint64, QList<SyntaxTokenSpan>>>{};
                results.append({request.line, highlighter->highlightLine(request.code, request.extension)});
            }
            return results;
        },
        [self](EngineOutcome<QList<std::pair<qint64, QList<SyntaxTokenSpan>>>> outcome) {
            if (!self || !outcome.value)
                return;
            // Lines without spans are stored too. Without their entry, the redraw below would
            // request them again, and its result would cause the next redraw.
            for (const auto &[line, spans] : *outcome.value)
                self->m_highlightCache.insert(line, spans);
            self->redraw();
            emit self->highlightingApplied();
        },
        std::move(options));
}

// MARK: mouse, menu and copy

std::optional<std::pair<qsizetype, qint64>> CoreTextDiffView::displayAndDocIndex(double y) const
{
    // The banner above the rows and the blank space under the last one hit nothing. Below the
    // banner the row follows from the height: 45 points down, with rows of 20, is row 2.
    if (y < summaryBannerHeight || m_visibleLineIndices.isEmpty())
        return std::nullopt;
    const auto row = qsizetype(std::floor((y - summaryBannerHeight) / m_metrics.lineHeight));
    if (row >= m_visibleLineIndices.size())
        return std::nullopt;
    return std::make_pair(row, m_visibleLineIndices[row]);
}

void CoreTextDiffView::reportSelection()
{
    emit lineSelectionChanged(m_selectedHunkIndex, m_selectedLines);
}

// The chunk index goes together with the lines. mouseMoveEvent() tests it, so a drag that began
// outside a changed line selects nothing, even if an older anchor is still set.
void CoreTextDiffView::clearSelection()
{
    m_selectedLines.clear();
    m_selectedHunkIndex.reset();
    redraw();
    emit lineSelectionChanged(std::nullopt, {});
}

// Adds the changed lines of one chunk between two document lines, whichever comes first: 12 to 8
// covers 8 to 12. Context lines and other chunks in between are passed over, which keeps a
// selection within the one chunk that a line request names. The caller has to have a document.
void CoreTextDiffView::selectChangedRange(qint64 from, qint64 to, qint64 hunk, bool replace)
{
    if (replace)
        m_selectedLines.clear();
    const qint64 low = std::max<qint64>(std::min(from, to), 0);
    const qint64 high = std::min<qint64>(std::max(from, to), m_document->lines.size() - 1);
    for (qint64 k = low; k <= high; ++k) {
        const DiffLineIndex &line = m_document->lines[k];
        if (isChangedKind(line.kind) && line.hunkIndex == hunk)
            m_selectedLines.insert(k);
    }
}

void CoreTextDiffView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (!m_document)
        return;
    const QPointF point = documentPoint(event->position().toPoint());
    const auto hit = displayAndDocIndex(point.y());
    if (!hit) {
        clearSelection();
        return;
    }
    const auto [row, i] = *hit;
    const DiffLineIndex &line = m_document->lines[i];
    const qint64 c = line.hunkIndex;
    if (line.kind == DiffLineKind::hunkHeader && c >= 0) {
        const double y0 = rowTop(row);
        // The pills are tested before the row itself and return even if nobody handles the
        // request, so a click on one leaves the selection alone.
        if (hunkReviewedButtonRect(y0).contains(point)) {
            if (m_review->handles(DiffStagingReview::Request::toggleHunkReviewed))
                m_review->requestToggleReviewed(m_document->hunks[c].contentHash);
            return;
        }
        if (stageOn() && hunkStageButtonRect(y0).contains(point)) {
            m_review->request(DiffStagingReview::Request::stageOrUnstageHunk, c);
            return;
        }
        if (discardOn() && hunkDiscardButtonRect(y0).contains(point)) {
            m_review->request(DiffStagingReview::Request::discardHunk, c);
            return;
        }
        clearSelection();
        return;
    }
    if (isChangedKind(line.kind) && c >= 0) {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // Ctrl toggles a line within the chunk already selected; in another chunk it falls through
        // to a new selection, because a selection made with the mouse belongs to one chunk. The
        // anchor stays where the last plain click put it.
        if ((modifiers & Qt::ControlModifier) && m_selectedHunkIndex == c) {
            // erase() returns how many it removed; zero means the line was not selected and has to
            // be added.
            if (!m_selectedLines.erase(i))
                m_selectedLines.insert(i);
        } else if ((modifiers & Qt::ShiftModifier) && m_dragAnchorLine && m_selectedHunkIndex == c) {
            // Extends from the anchor without dropping lines that were already selected.
            selectChangedRange(*m_dragAnchorLine, i, c, false);
        } else {
            m_selectedHunkIndex = c;
            m_selectedLines = {i};
            m_dragAnchorLine = i;
        }
        // Ctrl may have removed the last line, and a chunk index without lines would let a drag go
        // on.
        if (m_selectedLines.empty())
            m_selectedHunkIndex.reset();
        redraw();
        reportSelection();
        return;
    }
    clearSelection();
}

void CoreTextDiffView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_document || !m_dragAnchorLine || !m_selectedHunkIndex ||
        m_visibleLineIndices.isEmpty())
        return;
    const QPointF point = documentPoint(event->position().toPoint());
    // Clamped, so dragging above the banner or below the last row acts on the first or last row.
    const auto row = std::clamp<qsizetype>(qsizetype(std::floor((point.y() - summaryBannerHeight) / m_metrics.lineHeight)), 0,
                                           m_visibleLineIndices.size() - 1);
    // Replaces the selection with the range from the anchor, so moving back towards it deselects
    // lines again.
    selectChangedRange(*m_dragAnchorLine, m_visibleLineIndices[row], *m_selectedHunkIndex, true);
    redraw();
    reportSelection();
}

// Builds the menu for a position without showing it. There is none without a document; otherwise
// the caller owns the menu. Chunk entries act on the chunk under the pointer and line entries on
// the selection, so either group can be missing.
std::unique_ptr<QMenu> CoreTextDiffView::contextMenu(const QPoint &viewportPosition)
{
    if (!m_document)
        return nullptr;
    const QPointF point = documentPoint(viewportPosition);
    const auto hit = displayAndDocIndex(point.y());
    std::optional<qint64> clicked;
    if (hit && m_document->lines[hit->second].hunkIndex >= 0)
        clicked = m_document->lines[hit->second].hunkIndex;
    if (hit && clicked) {
        const qint64 i = hit->second;
        // An unselected changed line is selected first, so that the line entries act on what was
        // clicked. A click within the selection leaves it whole.
        if (isChangedKind(m_document->lines[i].kind) && !m_selectedLines.count(i)) {
            m_selectedHunkIndex = *clicked;
            m_selectedLines = {i};
            m_dragAnchorLine = i;
            redraw();
            reportSelection();
        }
    }
    const qsizetype n = qsizetype(m_selectedLines.size());
    const QString label = countedNoun(n, "Line", "Lines");
    using Request = DiffStagingReview::Request;
    StagingRequestMenu menu(*this);
    // The entries are given these values rather than the members, so a request names the lines
    // selected when the menu was built.
    const std::optional<qint64> selectedHunk = m_selectedHunkIndex;
    const DiffLineSet selected = m_selectedLines;
    if (m_review->canStageHunks() && m_review->handles(Request::stageOrUnstageHunk) && clicked) {
        menu.addRequest(m_review->isStagedMode() ? QStringLiteral("Unstage Chunk") : QStringLiteral("Stage Chunk"),
                        Request::stageOrUnstageHunk, *clicked);
    }
    if (m_review->canStageHunks() && selectedHunk && n > 0 && m_review->handles(Request::stageOrUnstageLines)) {
        menu.addRequest((m_review->isStagedMode() ? QStringLiteral("Unstage ") : QStringLiteral("Stage ")) + label,
                        Request::stageOrUnstageLines, *selectedHunk, selected);
    }
    if (m_review->canStageHunks() && clicked && m_review->handles(Request::stashHunk))
        menu.addRequest(QStringLiteral("Stash Chunk…"), Request::stashHunk, *clicked);
    if (m_review->canDiscardHunks() && m_review->handles(Request::discardHunk)) {
        menu.beginGroup();
        if (clicked)
            menu.addRequest(QStringLiteral("Discard Chunk…"), Request::discardHunk, *clicked);
        if (selectedHunk && n > 0 && m_review->handles(Request::discardLines)) {
            menu.addRequest(QStringLiteral("Discard ") + label + QStringLiteral("…"), Request::discardLines,
                            *selectedHunk, selected);
        }
    }
    if (n > 0) {
        menu.beginGroup();
        // The guarded pointer covers an entry triggered after the view has been destroyed.
        menu.add(QStringLiteral("Copy"), [self = QPointer<CoreTextDiffView>(this)] {
            if (self)
                self->copy();
        });
    }
    return menu.take();
}

void CoreTextDiffView::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu = contextMenu(viewport()->mapFrom(this, event->pos()));
    // exec() returns when the menu has closed, and the menu is deleted after that.
    if (menu)
        menu->exec(event->globalPos());
}

void CoreTextDiffView::copy()
{
    if (!m_document || m_selectedLines.empty())
        return;
    QStringList texts;
    // Copies whole lines with their +/- column; the limit used for drawing does not apply, so a
    // line shown with a truncation badge is copied in full.
    for (qint64 line : m_selectedLines)
        texts.append(m_document->displayText(line, std::numeric_limits<qint64>::max()));
    QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

// MARK: keyboard

QList<DiffSelectionRow> CoreTextDiffView::keyboardSelectionRows() const
{
    // Lists the shown rows, headers and context included, in display order. The selection logic
    // needs them to find its way between chunks and decides itself which can be selected.
    QList<DiffSelectionRow> rows;
    if (!m_document)
        return rows;
    rows.reserve(m_visibleLineIndices.size());
    for (qint64 index : m_visibleLineIndices) {
        const DiffLineIndex &line = m_document->lines[index];
        rows.append(DiffSelectionRow{index, line.kind, line.hunkIndex});
    }
    return rows;
}

// Returns whether the key was used. On false, keyPressEvent() hands it to the scroll area, so a
// return value here also decides whether an arrow key scrolls.
bool CoreTextDiffView::handleDiffKeyDown(const QKeyEvent &event)
{
    if (!m_document)
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Qt reports Command as ControlModifier and Control as MetaModifier on macOS, which is what
    // these names follow; on other platforms ControlModifier is the Ctrl key.
    const bool command = modifiers & Qt::ControlModifier;
    const bool option = modifiers & Qt::AltModifier;
    const bool control = modifiers & Qt::MetaModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const int key = event.key();
    if (command && option)
        return false;
    if (command) {
        if (key == Qt::Key_A) {
            selectAll();
            return true;
        }
        if (key == Qt::Key_C) {
            copy();
            return true;
        }
        return false;
    }
    if (control)
        return false;
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // A click may have changed the selection since the last key, and the arrows have to go on
        // from there.
        syncKeyboardSelectionFromMouse();
        const QList<DiffSelectionRow> rows = keyboardSelectionRows();
        // With no changed line to go to, the arrows are left for scrolling.
        if (std::none_of(rows.begin(), rows.end(), [](const DiffSelectionRow &row) { return row.isSelectable(); }))
            return false;
        const auto direction =
            key == Qt::Key_Down ? DiffKeyboardSelection::Direction::down : DiffKeyboardSelection::Direction::up;
        if (option)
            m_keyboardSelection.jumpHunk(direction, rows);
        else
            m_keyboardSelection.move(direction, shift, rows);
        applyKeyboardSelection(true);
        return true;
    }
    case Qt::Key_Space:
        stageKeyboardSelection();
        return true;
    case Qt::Key_Escape:
        // With nothing to clear, Escape is not used here and can reach the parent.
        if (m_selectedLines.empty())
            return false;
        m_keyboardSelection.clear();
        clearSelection();
        return true;
    default:
        return false;
    }
}

void CoreTextDiffView::keyPressEvent(QKeyEvent *event)
{
    if (handleDiffKeyDown(*event)) {
        event->accept();
        return;
    }
    // Arrows and page keys still scroll when the diff has nothing to select.
    QAbstractScrollArea::keyPressEvent(event);
    // Ignored after the scroll area has seen it, so that Qt passes Escape on to the parent widget,
    // where it may close a dialog.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
}

void CoreTextDiffView::syncKeyboardSelectionFromMouse()
{
    // With equal lines the keyboard state is kept, since adopting would replace its own cursor and
    // anchor for no reason.
    if (m_keyboardSelection.selectedLines == m_selectedLines)
        return;
    m_keyboardSelection.adopt(m_selectedLines, m_selectedHunkIndex, m_dragAnchorLine);
}

// Copies the keyboard's state into the members that drawing and the mouse use, then scrolls to the
// cursor. The anchor goes along, so a following Shift-click extends from where the keys left it.
// syncKeyboardSelectionFromMouse() is the opposite direction and has to come before the move.
void CoreTextDiffView::applyKeyboardSelection(bool announce)
{
    m_selectedLines = m_keyboardSelection.selectedLines;
    m_selectedHunkIndex = m_keyboardSelection.selectedHunk;
    m_dragAnchorLine = m_keyboardSelection.anchor;
    redraw();
    reportSelection();
    if (m_keyboardSelection.cursor) {
        const qsizetype row = m_visibleLineIndices.indexOf(*m_keyboardSelection.cursor);
        if (row >= 0) {
            // Asks for five rows, two above the cursor and two below, to keep some context in
            // view. With rows of 20 and the cursor's row at 400 this is 360 to 460.
            scrollRectToVisible(QRectF(0, rowTop(row) - 2 * m_metrics.lineHeight, m_documentSize.width(), 5 * m_metrics.lineHeight));
            if (announce) {
                QString text = accessibilityLabelForLine(*m_keyboardSelection.cursor);
                // A single line needs no count; from two on, the number is added to the line's
                // label.
                if (m_selectedLines.size() >= 2)
                    text += QStringLiteral(", ") + QString::number(m_selectedLines.size()) +
                            QStringLiteral(" lines selected");
                AccessibilityAnnouncer::announce(text, AnnouncementPriority::medium, this);
            }
        }
    }
    QAccessibleEvent selectionChanged(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&selectionChanged);
}

void CoreTextDiffView::selectAll()
{
    m_keyboardSelection.selectAll(keyboardSelectionRows());
    // Without the announcement of the cursor's line, because the count below is what should be
    // heard.
    applyKeyboardSelection(false);
    const qsizetype n = qsizetype(m_selectedLines.size());
    AccessibilityAnnouncer::announce(n == 0 ? QStringLiteral("No changed lines")
                                            : QStringLiteral("Selected ") + countedNoun(n, "changed line", "changed lines"),
                                     AnnouncementPriority::high, this);
}

// Stages or unstages what the keyboard selection amounts to: a chunk, some lines, or nothing when
// the selection spans several chunks or is empty. The last two cases, and a diff that cannot be
// staged, are answered with an explanation and a beep. The spoken text comes before the request,
// which may change the document.
void CoreTextDiffView::stageKeyboardSelection()
{
    syncKeyboardSelectionFromMouse();
    if (!m_review->canStageHunks()) {
        AccessibilityAnnouncer::announce(QStringLiteral("Staging is not available for this diff"),
                                         AnnouncementPriority::high, this);
        AccessibilityAnnouncer::beep();
        return;
    }
    const QString verb = m_review->isStagedMode() ? QStringLiteral("Unstaging") : QStringLiteral("Staging");
    const DiffKeyboardSelection::StageTarget target = m_keyboardSelection.stageTarget(keyboardSelectionRows());
    if (const auto *hunk = std::get_if<DiffKeyboardSelection::HunkStageTarget>(&target)) {
        // Returns before the announcement, so an action that nobody handles is not spoken of as if
        // it were done.
        if (!m_review->handles(DiffStagingReview::Request::stageOrUnstageHunk))
            return;
        // Chunk indices count from zero, while the spoken number starts at one.
        AccessibilityAnnouncer::announce(verb + QStringLiteral(" chunk ") + QString::number(hunk->hunk + 1),
                                         AnnouncementPriority::high, this);
        m_review->request(DiffStagingReview::Request::stageOrUnstageHunk, hunk->hunk);
    } else if (const auto *lines = std::get_if<DiffKeyboardSelection::LinesStageTarget>(&target)) {
        if (!m_review->handles(DiffStagingReview::Request::stageOrUnstageLines))
            return;
        const auto count = qint64(lines->lines.size());
        AccessibilityAnnouncer::announce(verb + QLatin1Char(' ') + countedNoun(count, "line", "lines"),
                                         AnnouncementPriority::high, this);
        const DiffKeyboardSelection::LinesStageTarget copy = *lines;
        m_review->request(DiffStagingReview::Request::stageOrUnstageLines, copy.hunk, copy.lines);
    } else if (std::holds_alternative<DiffKeyboardSelection::MultipleHunksStageTarget>(target)) {
        AccessibilityAnnouncer::announce(
            QStringLiteral("The selection spans several chunks. Use Alt+Up or Alt+Down to select one chunk."),
            AnnouncementPriority::high, this);
        AccessibilityAnnouncer::beep();
    } else {
        AccessibilityAnnouncer::announce(QStringLiteral("Select changed lines first. Use the arrow keys."),
                                         AnnouncementPriority::high, this);
        AccessibilityAnnouncer::beep();
    }
}

QString CoreTextDiffView::accessibilityLabelForLine(qint64 lineIndex) const
{
    // Passes on whether the line is selected, so the label changes with the selection and has to
    // be asked for anew.
    return m_document ? diffLineLabel(*m_document, lineIndex, *m_review, m_selectedLines.count(lineIndex) > 0)
                      : QString();
}

// MARK: accessibility

void CoreTextDiffView::jumpHunkFromAccessibility(DiffKeyboardSelection::Direction direction)
{
    syncKeyboardSelectionFromMouse();
    m_keyboardSelection.jumpHunk(direction, keyboardSelectionRows());
    applyKeyboardSelection(true);
}

void CoreTextDiffView::selectLineFromAccessibility(qint64 lineIndex)
{
    // The index comes from outside and may be stale, so it is checked. Lines that the mouse could
    // not select, such as context or a line in no chunk, are refused without a message.
    if (!m_document || lineIndex < 0 || lineIndex >= m_document->lineCount())
        return;
    const DiffLineIndex &line = m_document->lines[lineIndex];
    if (!isChangedKind(line.kind) || line.hunkIndex < 0)
        return;
    // The line becomes the whole selection and its anchor, so the arrow keys go on from it.
    m_keyboardSelection.adopt({lineIndex}, line.hunkIndex, lineIndex);
    applyKeyboardSelection(true);
}

// Acts on the chunk it is given, whatever is selected. False means that nothing was announced or
// requested, so the caller can tell that the action did not take place.
bool CoreTextDiffView::stageHunkFromAccessibility(qint64 hunkIndex)
{
    if (!m_review->canStageHunks() || !m_review->handles(DiffStagingReview::Request::stageOrUnstageHunk))
        return false;
    AccessibilityAnnouncer::announce(
        (m_review->isStagedMode() ? QStringLiteral("Unstaging chunk ") : QStringLiteral("Staging chunk ")) +
            QString::number(hunkIndex + 1),
        AnnouncementPriority::high, this);
    m_review->request(DiffStagingReview::Request::stageOrUnstageHunk, hunkIndex);
    return true;
}

QString CoreTextDiffView::accessibleLabel() const
{
    // An empty diff is described by the same title that is painted in its place.
    if (!m_document || m_document->lines.isEmpty())
        return m_emptyStateTitle;
    return diffViewLabel(*m_document, {m_summaryLine1, m_summaryLine2});
}

QString CoreTextDiffView::accessibleHelp() const
{
    QString help = QStringLiteral("Up and Down Arrow move between changed lines, Shift extends the selection, "
                                  "Alt+Up and Alt+Down jump between chunks.");
    if (m_review->canStageHunks())
        help += m_review->isStagedMode() ? QStringLiteral(" Space unstages the selection.")
                               : QStringLiteral(" Space stages the selection.");
    return help + QStringLiteral(" Ctrl+C copies the selected lines.");
}

// Offers the rows in view and 60 on either side, not the whole document, which can have a great
// many lines. With 100 to 140 in view the range is 40 to 200, cut off at the first and last row.
std::pair<qsizetype, qsizetype> CoreTextDiffView::accessibleChildRows() const
{
    if (!m_document || m_visibleLineIndices.isEmpty())
        return {0, 0};
    const auto [first, last] = visibleLineRange(visibleRect());
    return {std::max<qsizetype>(first - 60, 0), std::min<qsizetype>(last + 60, m_visibleLineIndices.size())};
}

QAccessibleInterface *CoreTextDiffView::accessibleElement(qsizetype displayRow) const
{
    return m_accessibilityElementCache->element(displayRow);
}

QList<qsizetype> CoreTextDiffView::accessibleSelectedRows() const
{
    QList<qsizetype> rows;
    if (!m_document || m_selectedLines.empty())
        return rows;
    // Gives display rows, not document lines, in ascending order, and stops after 500 so that
    // selecting everything in a huge diff stays affordable.
    for (qsizetype r = 0; r < m_visibleLineIndices.size() && rows.size() < 500; ++r) {
        if (m_selectedLines.count(m_visibleLineIndices[r]))
            rows.append(r);
    }
    return rows;
}

} // namespace brindlemoor
