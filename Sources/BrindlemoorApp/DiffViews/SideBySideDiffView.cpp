/*
 * Shows a diff as two columns that scroll together, with chunk buttons in the new column and a
 * header strip above. A document is turned into rows, directly when small and in the background
 * when large; apply() then sizes columns and gutter, refreshes accessibility, lays out, repaints
 * and starts syntax colouring. A generation number ties background results to the document they
 * were made for. The columns keep no diff data: they paint, hit-test and build menus from the
 * container's rows, theme and metrics. Scrolling either column passes through
 * syncVerticalScroll().
 */
#include "DiffViews/SideBySideDiffView.h"

#include "DiffViews/SideBySideDiffAccessibility.h"

#include "Theme/ViewTheme.h"
#include "DiffViews/SyntaxHighlightedText.h"
#include "Support/EngineCall.h"
#include "Text/SyntaxHighlighter.h"
#include "Text/TabExpandedText.h"
#include "Text/CountedNoun.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace brindlemoor {

namespace {

constexpr qint64 lexLineLength = 1024;

// A deleted file has "/dev/null" as its new path, so the old path supplies its name and the suffix
// the language is detected from.
QString displayPath(const DiffFileDescriptor &file)
{
    return file.newPath == QLatin1String("/dev/null") ? file.oldPath : file.newPath;
}

// Measuring all titles a pill can carry keeps its width the same when the title flips, for example
// between staging and unstaging.
double widestTitle(const QFont &font, const QStringList &titles)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    return std::ceil(widest);
}

using SpanMaps = std::pair<QHash<qint64, QList<SyntaxTokenSpan>>, QHash<qint64, QList<SyntaxTokenSpan>>>;

// Both columns lexed in row order with a lexer state per side; headers reset both and pick the language.
std::optional<SpanMaps> highlightRows(const DiffDocument &document, const QList<SideBySideRow> &rows,
                                      const CancellationToken &token)
{
    SpanMaps maps;
    SyntaxLanguage language = SyntaxLanguage::plainText;
    SyntaxLexerState oldState = SyntaxLexerState::initial();
    SyntaxLexerState newState = SyntaxLexerState::initial();
    // Counts only rows that are lexed; each 2000th one checks for cancellation.
    qint64 counter = 0;
    auto lex = [&document](const SideBySideCell &cell, SyntaxLanguage lang, SyntaxLexerState &state,
                           QHash<qint64, QList<SyntaxTokenSpan>> &map) {
        QString text;
        // A line over the byte limit is lexed as empty text instead of being skipped, so the lexer
        // state still passes through the tokenizer and carries on to the next line.
        if (cell.lineIndex >= 0 && cell.lineIndex < document.lineCount() &&
            document.lines[cell.lineIndex].displayByteLength <= SyntaxHighlightedText::lexByteLimit) {
            text = document.displayText(cell.lineIndex, SyntaxHighlightedText::lexByteLimit);
            // The first character is the diff marker, not source text. The spans therefore count
            // from the character after it, as drawCell() expects.
            if (!text.isEmpty())
                text.remove(0, 1);
        }
        TokenizedLine line = FastNativeSyntaxHighlighter::tokenizeLine(text, lang, state, lexLineLength);
        state = line.state;
        // Lines without tokens get no entry; drawCell() takes a missing entry as an empty list.
        if (!line.tokens.isEmpty())
            map.insert(cell.lineIndex, std::move(line.tokens));
    };
    for (const SideBySideRow &row : rows) {
        // Chunk headers pick the language as well, because apply() leaves out the file header of a
        // single-file diff. The states start afresh since the lines between two chunks are
        // unknown, so a comment left open in one must not colour the next.
        if (row.kind == SideBySideRowKind::fileHeader || row.kind == SideBySideRowKind::hunkHeader) {
            if (row.fileIndex >= 0 && row.fileIndex < document.files.size())
                language = SyntaxLanguages::detect(QFileInfo(displayPath(document.files[row.fileIndex])).suffix());
            oldState = SyntaxLexerState::initial();
            newState = SyntaxLexerState::initial();
            continue;
        }
        if (language == SyntaxLanguage::plainText)
            continue;
        if (++counter % 2000 == 0 && token.isCancelled())
            return std::nullopt;
        // A context line fills both cells and is lexed twice, once with each side's state, because
        // the code before it may differ between the versions.
        if (row.left)
            lex(*row.left, language, oldState, maps.first);
        if (row.right)
            lex(*row.right, language, newState, maps.second);
    }
    return maps;
}

} // namespace

// MARK: container

SideBySideDiffView::SideBySideDiffView(QWidget *parent)
    : QWidget(parent),
      m_metrics(DiffFontMetrics::forFont(QStringLiteral("Monospace"), 12.5)),
      m_badgeFont(viewFont(11, QFont::Medium)),
      m_look(DiffViewLook::unresolved(palette())),
      m_headerStrip(new SideBySideHeaderStrip(this, this)),
      m_oldColumn(new SideBySideColumnView(*this, Side::oldSide)),
      m_newColumn(new SideBySideColumnView(*this, Side::newSide)),
      m_centerDivider(new QWidget(this)),
      m_accessibility(std::make_unique<SideBySideDiffAccessibility>(*this))
{
    // Each view asks for the factory in its constructor, so QAccessible can build the split diff's
    // tree from the first view on.
    SideBySideDiffAccessibility::installFactory();
    // The view starts with a review of its own, so stagingReview() has something to return until a
    // host shares another through setStagingReview().
    m_review = new DiffStagingReview(this);
    connect(m_review, &DiffStagingReview::changed, this, &SideBySideDiffView::redrawAll);
    m_centerDivider->setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Split diff"));
    m_oldColumn->setAccessibleName(QStringLiteral("Old version"));
    m_newColumn->setAccessibleName(QStringLiteral("New version"));
    // One vertical bar serves both columns: the new column shows it, and syncVerticalScroll()
    // moves the old one.
    m_oldColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    refreshResolvedTheme();
    layoutChildren();
}

SideBySideDiffView::~SideBySideDiffView()
{
    // The lexing loop notices the cancellation at its next check. A result that is already on its
    // way finds the QPointer empty and is dropped.
    m_highlightTask.cancel();
    m_buildTask.cancel();
}

void SideBySideDiffView::setDocument(std::optional<DiffDocument> document)
{
    // Setting the same diff again keeps the rows and their colouring. The buffers are compared
    // only when both documents exist: the first test has already settled the case where just one
    // does.
    const bool differs = document.has_value() != m_document.has_value() ||
                         (document && (document->rawBuffer != m_document->rawBuffer ||
                                       document->lines.size() != m_document->lines.size()));
    if (!differs)
        return;
    m_document = std::move(document);
    rebuild();
}

void SideBySideDiffView::redrawAll()
{
    // The viewports are widgets of their own and paint the rows, so updating the container alone
    // would leave the columns as they were.
    update();
    m_headerStrip->update();
    m_oldColumn->viewport()->update();
    m_newColumn->viewport()->update();
}

void SideBySideDiffView::setStagingReview(DiffStagingReview &review)
{
    shareStagingReview(*this, m_review, review, &SideBySideDiffView::redrawAll);
}

void SideBySideDiffView::setOldTitle(const QString &title)
{
    m_oldTitle = title;
    m_headerStrip->update();
}

void SideBySideDiffView::setNewTitle(const QString &title)
{
    m_newTitle = title;
    m_headerStrip->update();
}

void SideBySideDiffView::rebuild()
{
    // Raised before anything else, so a result still under way for the previous document no longer
    // matches and is discarded.
    ++m_generation;
    m_highlightTask.cancel();
    m_buildTask.cancel();
    // The spans are keyed by line number. Kept any longer, they would colour unrelated lines of
    // the new document.
    m_oldSpans.clear();
    m_newSpans.clear();
    if (m_document && !m_document->lines.isEmpty()) {
        // Up to and including the limit the rows are ready when setDocument() returns; above it
        // they arrive later, and modelApplied() tells when.
        if (m_document->lineCount() <= synchronousBuildLineLimit) {
            apply(SideBySideDiffModel::build(*m_document, maxIntraLinePairs), m_generation);
            return;
        }
        // The previous rows stay on screen until the new model arrives.
        m_buildTask = TaskHandle::start();
        // The number is copied into the callbacks, which compare it with the member when they run.
        // The QPointer covers the view being destroyed in the meantime.
        const quint64 generation = m_generation;
        QPointer<SideBySideDiffView> self(this);
        EngineCallOptions options;
        options.isCurrent = [self, generation] { return self && self->m_generation == generation; };
        EngineCall::start(
            this,
            [document = *m_document](const CancellationToken &) {
                // The worker has its own copy of the document, so the GUI thread is free to
                // replace m_document during the build.
                return SideBySideDiffModel::build(document, maxIntraLinePairs);
            },
            [self, generation](EngineOutcome<SideBySideDiffModel> outcome) {
                if (self && outcome.value && self->m_generation == generation)
                    self->apply(std::move(*outcome.value), generation);
            },
            std::move(options));
        return;
    }
    // Reached without a document or with one that has no lines. Rows and widths go back to
    // nothing, the gutter to its five-digit minimum, and modelApplied() is still emitted for
    // whoever waits for it.
    m_model = SideBySideDiffModel::empty;
    m_rows.clear();
    m_maxColumns = {0, 0};
    showLineNumbersUpTo(0);
    layoutChildren();
    redrawAll();
    emit modelApplied();
}

void SideBySideDiffView::apply(SideBySideDiffModel model, quint64 generation)
{
    m_model = std::move(model);
    m_rows.clear();
    // With fewer than two files the file header row is left out. Row indices everywhere else refer
    // to this filtered list, not to m_model.rows.
    const bool singleFile = !m_document || m_document->files.size() < 2;
    for (const SideBySideRow &row : std::as_const(m_model.rows)) {
        if (!singleFile || row.kind != SideBySideRowKind::fileHeader)
            m_rows.append(row);
    }
    // The steps build on each other: the column widths are measured from m_rows, the gutter width
    // follows from the largest line number, and layoutChildren() adds both up for the content
    // size.
    recomputeColumns();
    showLineNumbersUpTo(m_document ? m_document->largestLineNumber() : 0);
    m_accessibility->modelApplied();
    // A new model after a stage or discard keeps the reading position: the columns clamp it.
    layoutChildren();
    redrawAll();
    // Colouring starts only after the rows are final, because it takes a copy of them. The rows
    // are shown uncoloured until it delivers.
    if (generation == m_generation)
        scheduleSyntaxHighlighting();
    emit modelApplied();
}

void SideBySideDiffView::scheduleSyntaxHighlighting()
{
    // Above the row limit the diff stays uncoloured, which also avoids copying a very large row
    // list for the worker.
    if (!m_settings.syntaxColoringEnabled || m_rows.size() > maxHighlightedRows || !m_document)
        return;
    m_highlightTask = TaskHandle::start();
    const quint64 generation = m_generation;
    QPointer<SideBySideDiffView> self(this);
    // The token lets rebuild() and the destructor stop the lexing early, while isCurrent keeps a
    // finished but outdated result from being applied.
    EngineCallOptions options = EngineCallOptions::cancelledBy(m_highlightTask.token());
    options.isCurrent = [self, generation] { return self && self->m_generation == generation; };
    EngineCall::start(
        this,
        [document = *m_document, rows = m_rows](const CancellationToken &token) {
            return highlightRows(document, rows, token);
        },
        [self](EngineOutcome<std::optional<SpanMaps>> outcome) {
            // An inner empty value means that highlightRows() was cancelled; the maps are then
            // left untouched.
            if (!self || !outcome.value || !*outcome.value)
                return;
            self->m_oldSpans = std::move((**outcome.value).first);
            self->m_newSpans = std::move((**outcome.value).second);
            // Colours change neither widths nor rows, so a repaint of the two viewports is enough
            // and no layout is needed.
            self->m_oldColumn->viewport()->update();
            self->m_newColumn->viewport()->update();
            emit self->highlightingApplied();
        },
        std::move(options));
}

void SideBySideDiffView::recomputeColumns()
{
    m_maxColumns = {0, 0};
    m_hasTruncatedLine = false;
    if (!m_document)
        return;
    const DiffDocument &document = *m_document;
    // A tab already counts as one byte, so each adds the tab width less one. A line of 10 bytes
    // with 2 tabs at width 4 counts as 10 + 3 * 2 = 16 columns.
    const qint64 extra = std::max<qint64>(m_settings.tabWidth - 1, 0);
    const char *raw = document.rawBuffer.constData();
    qint64 oldMax = 0;
    qint64 newMax = 0;
    auto cellWidth = [&](const SideBySideCell &cell) {
        if (cell.lineIndex < 0 || cell.lineIndex >= document.lineCount())
            return qint64(0);
        const DiffLineIndex &line = document.lines[cell.lineIndex];
        qint64 n = line.displayByteLength;
        // drawCell() draws no more than this many bytes, so measuring the whole line would only
        // add empty scroll range. The flag makes updateColumnFrames() leave space for the badge
        // that marks the cut.
        if (n > SyntaxHighlightedText::drawByteLimit) {
            m_hasTruncatedLine = true;
            n = SyntaxHighlightedText::drawByteLimit;
        }
        return n + extra * qint64(std::count(raw + line.byteStart, raw + line.byteStart + n, '\t'));
    };
    for (const SideBySideRow &row : std::as_const(m_rows)) {
        switch (row.kind) {
        case SideBySideRowKind::fileHeader:
            if (row.fileIndex >= 0 && row.fileIndex < document.files.size()) {
                // Both columns get the width of the same path, whichever side's name or
                // placeholder they draw.
                const qint64 width = displayPath(document.files[row.fileIndex]).toUtf8().size() + 4;
                oldMax = std::max(oldMax, width);
                newMax = std::max(newMax, width);
            }
            break;
        // Only the old column draws the header's full text. The new one shows a short position
        // label and the pills, so its width does not depend on this line.
        case SideBySideRowKind::hunkHeader:
            if (row.headerLineIndex && *row.headerLineIndex >= 0 && *row.headerLineIndex < document.lineCount())
                oldMax = std::max(oldMax, std::min(document.lines[*row.headerLineIndex].displayByteLength, SyntaxHighlightedText::drawByteLimit));
            break;
        default:
            if (row.left)
                oldMax = std::max(oldMax, cellWidth(*row.left));
            if (row.right)
                newMax = std::max(newMax, cellWidth(*row.right));
            break;
        }
    }
    // One spare column is added on each side, also when no row has any text.
    m_maxColumns = {oldMax + 1, newMax + 1};
}

// Five digits have room, and so has every digit of the largest number the rows show.
void SideBySideDiffView::showLineNumbersUpTo(qint64 largest)
{
    // A largest number of 842 still gets five digits, and 1234567 gets seven. The minimum keeps
    // the gutter from changing width between ordinary files.
    const int digits = std::max(5, int(QString::number(largest).size()));
    // Gutter width depends only on the digit count and the font, and a font change calls
    // layOutGutter() itself.
    if (digits == m_gutterDigits)
        return;
    m_gutterDigits = digits;
    layOutGutter();
}

void SideBySideDiffView::layOutGutter()
{
    // With digits 7.2 wide, five of them take 36 and the gutter becomes 36 + 16 = 52. With digits
    // 5 wide the sum is 41, so the minimum of 44 applies.
    m_gutterWidth = std::max(
        std::ceil(QFontMetricsF(m_metrics.gutterFont).horizontalAdvance(QLatin1Char('0')) * m_gutterDigits) + 16, 44.0);
}

void SideBySideDiffView::updateColumnFrames()
{
    // The advance is rounded up to a hundredth, so 7.5234 becomes 7.53. Over a long line, rounding
    // down would add up and cut off the end.
    const double cell =
        std::max(std::ceil(QFontMetricsF(m_metrics.monoFont).horizontalAdvance(QLatin1Char('M')) * 100) / 100, 1.0);
    // Room for the truncation badge after the text. It is reserved for both columns as soon as one
    // line on either side is cut.
    const double reserve = m_hasTruncatedLine ? 190 : 0;
    // Both columns get the same height from the same row count, so an offset that is valid in one
    // is valid in the other. The extra 28 leaves space below the last row.
    const double height = m_metrics.lineHeight * double(m_rows.size()) + 28;
    for (Side side : {Side::oldSide, Side::newSide}) {
        SideBySideColumnView &view = column(side);
        const qint64 columns = side == Side::oldSide ? m_maxColumns.first : m_maxColumns.second;
        // With a cell of 7.53, 81 columns and a gutter of 52 the sum is 609.93 + 52 + 62 = 723.93,
        // so the content is 724 wide, or as wide as the viewport if that is more.
        const double width = std::ceil(std::max(double(view.viewport()->width()),
                                                reserve + cell * double(columns) + m_gutterWidth + 16 + 6 + 40));
        view.setContentSize(QSizeF(width, std::ceil(std::max(double(view.viewport()->height()), height))));
    }
}

void SideBySideDiffView::layoutChildren()
{
    const bool shown = m_document.has_value();
    m_headerStrip->setVisible(shown);
    m_oldColumn->setVisible(shown);
    m_newColumn->setVisible(shown);
    m_centerDivider->setVisible(shown);
    const int w = width();
    const int top = shown ? int(headerHeight) : 0;
    const int h = std::max(height() - top, 0);
    // The divider takes one pixel and the new column any odd one left over. A width of 800 gives
    // 399 for the old column, the divider at 399 and 401 minus 1 = 400 for the new column.
    const int left = int(std::floor((w - 1) * 0.5));
    m_headerStrip->setGeometry(0, 0, w, int(headerHeight));
    m_oldColumn->setGeometry(0, top, left, h);
    m_centerDivider->setGeometry(left, top, 1, h);
    m_newColumn->setGeometry(left + 1, top, std::max(w - left - 1, 0), h);
    // Comes last, because the content sizes depend on the viewport sizes the geometry calls have
    // just set.
    updateColumnFrames();
}

void SideBySideDiffView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void SideBySideDiffView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // With a document the children cover the view and only the background is needed here. The
    // centred title appears when there is none.
    painter.fillRect(event->rect(), m_look.surface.background);
    if (m_document)
        return;
    painter.setFont(viewFont(13.5));
    painter.setPen(m_look.surface.tertiaryText);
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF((width() - metrics.horizontalAdvance(m_emptyStateTitle)) * 0.5,
                             height() * 0.5 - metrics.height() * 0.5 + metrics.ascent()),
                     m_emptyStateTitle);
}

void SideBySideDiffView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The divider fills itself from its own palette, so it has to be given the new hairline
        // colour separately. That palette change is delivered to the divider, not back to this
        // handler.
        m_look.followPalette(m_settings.selectedThemeId, palette());
        paintDivider();
        redrawAll();
    }
}

bool SideBySideDiffView::refreshResolvedTheme()
{
    // The result tells applyPreferences() whether the colours changed and a repaint is due.
    if (!m_look.refresh(m_settings.selectedThemeId, palette()))
        return false;
    paintDivider();
    return true;
}

void SideBySideDiffView::paintDivider()
{
    QPalette dividerPalette = m_centerDivider->palette();
    dividerPalette.setColor(QPalette::Window, m_look.surface.hairline);
    m_centerDivider->setPalette(dividerPalette);
}

void SideBySideDiffView::applyPreferences(const AppPreferences &preferences)
{
    // Syntax colouring needs both the general preference and the one for diffs.
    const DiffViewSettings::Changes changes = m_settings.apply(
        preferences.selectedThemeId, preferences.enableSyntaxColoring && preferences.syntaxColoringInDiffs,
        preferences.showInvisibleCharacters, preferences.tabWidth, preferences.diffFontName, preferences.diffFontSize);
    // The tab width enters the column counts, which have to be current before layoutChildren()
    // turns them into content widths.
    if (changes.tabWidth)
        recomputeColumns();
    if (changes.font) {
        // The metrics come first, since the gutter is measured with their font.
        m_metrics = DiffFontMetrics::forFont(preferences.diffFontName, preferences.diffFontSize);
        layOutGutter();
        // The theme is refreshed on either path. In the condition below the call has to stay on
        // the left: behind the other test it would be skipped whenever some other setting had
        // changed.
        refreshResolvedTheme();
    } else if (!refreshResolvedTheme() && !changes.any) {
        return;
    }
    layoutChildren();
    redrawAll();
}

QString SideBySideDiffView::summaryText() const
{
    if (!m_document)
        return {};
    // A single binary file is reported before the chunk check, which would otherwise describe it
    // as having no text changes.
    if (m_document->files.size() == 1 && m_document->files.first().isBinary)
        return QStringLiteral("Binary file — no text diff");
    if (m_document->hunks.isEmpty())
        return QStringLiteral("No text content changes");
    const qsizetype chunks = m_document->hunks.size();
    // After the chunk count, 12 additions and 4 deletions read as "  +12  −4". The numbers come
    // from the row model, not from the document.
    return countedNoun(chunks, "chunk", "chunks") +
           QStringLiteral("  +") + QString::number(m_model.additions) + QStringLiteral("  −") +
           QString::number(m_model.deletions);
}

void SideBySideDiffView::syncVerticalScroll(Side from)
{
    // Moving the other column makes it call back here with its own side. The flag ends that
    // exchange after one step.
    if (m_isSyncingScroll)
        return;
    SideBySideColumnView &source = column(from);
    SideBySideColumnView &other = column(from == Side::oldSide ? Side::newSide : Side::oldSide);
    // Differences of up to half a pixel are ignored: a scroll bar holds whole numbers while the
    // offsets may be fractional, so 100.4 against 100 is no reason to move.
    if (std::abs(source.verticalOffset() - other.verticalOffset()) <= 0.5)
        return;
    m_isSyncingScroll = true;
    other.setVerticalOffset(source.verticalOffset());
    m_isSyncingScroll = false;
}

std::unique_ptr<QMenu> SideBySideDiffView::hunkMenu(qsizetype rowIndex, Side side)
{
    // A row outside the list gives no menu, and the caller has to allow for that.
    if (!m_document || rowIndex < 0 || rowIndex >= m_rows.size())
        return nullptr;
    const SideBySideRow &row = m_rows[rowIndex];
    using Request = DiffStagingReview::Request;
    StagingRequestMenu menu(*this);
    const qint64 hunk = row.hunkIndex;
    // The index is checked against the current document because, during a background build, the
    // rows still belong to the previous one.
    if (hunk >= 0 && hunk < m_document->hunks.size()) {
        if (m_review->canStageHunks()) {
            if (m_review->handles(Request::stageOrUnstageHunk))
                menu.addRequest(m_review->isStagedMode() ? QStringLiteral("Unstage Chunk") : QStringLiteral("Stage Chunk"),
                                Request::stageOrUnstageHunk, hunk);
            if (m_review->handles(Request::stashHunk))
                menu.addRequest(QStringLiteral("Stash Chunk…"), Request::stashHunk, hunk);
        }
        if (m_review->canDiscardHunks() && m_review->handles(Request::discardHunk)) {
            menu.beginGroup();
            menu.addRequest(QStringLiteral("Discard Chunk…"), Request::discardHunk, hunk);
        }
        if (m_review->handles(Request::toggleHunkReviewed)) {
            menu.beginGroup();
            // The reviewed mark is kept by content hash rather than by chunk number, so this
            // request takes the hash where the others take the index.
            const QString hash = m_document->hunks[hunk].contentHash;
            menu.addToggleReviewed(m_review->reviewedContentHashes().contains(hash)
                                       ? QStringLiteral("Mark Chunk as Not Reviewed")
                                       : QStringLiteral("Mark Chunk as Reviewed"),
                                   hash);
        }
    }
    // The copied line is the one on the side that was clicked. An empty cell, or a row without
    // cells, offers no copying.
    const std::optional<SideBySideCell> &cell = side == Side::oldSide ? row.left : row.right;
    if (cell) {
        menu.beginGroup();
        // No byte limit applies here, so the whole line is copied even where drawCell() shows only
        // its beginning. The diff marker in front is removed.
        QString text = m_document->displayText(cell->lineIndex, std::numeric_limits<qint64>::max());
        if (!text.isEmpty())
            text.remove(0, 1);
        // The text is captured by value, so the action does not depend on the row or document
        // still being there when it is chosen.
        menu.add(QStringLiteral("Copy Line"), [text] { QGuiApplication::clipboard()->setText(text); });
    }
    return menu.take();
}

// MARK: columns

SideBySideColumnView::SideBySideColumnView(SideBySideDiffView &owner, SideBySideDiffView::Side side)
    : QAbstractScrollArea(&owner), m_owner(owner), m_side(side)
{
    setFrameShape(QFrame::NoFrame);
    // Focus lets the scroll area take the keyboard's scrolling keys; click() also sets it
    // explicitly.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the background itself.
    viewport()->setAutoFillBackground(false);
}

void SideBySideColumnView::setContentSize(QSizeF size)
{
    m_contentSize = size;
    // The bars get their new range first, because setVerticalOffset() writes a value that the bar
    // would otherwise clamp to the old range. With an offset of 9000, new content 5000 high and a
    // viewport of 600, the position becomes 4400.
    updateScrollBars();
    // Clamping keeps the reading position as near as the new content allows.
    setVerticalOffset(m_offsetY);
    viewport()->update();
}

void SideBySideColumnView::updateScrollBars()
{
    const QSize port = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(m_contentSize.width()) - port.width()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentSize.height())) - port.height()));
    verticalScrollBar()->setPageStep(port.height());
    // One step of the bar moves by about one row.
    verticalScrollBar()->setSingleStep(int(m_owner.lineHeight()));
}

// m_offsetY is the exact position and the scroll bar only its rounded copy. For 55.5 the bar gets
// 56 while painting and hit-testing go on using 55.5.
void SideBySideColumnView::setVerticalOffset(double y)
{
    const double maximum = std::max(0.0, m_contentSize.height() - viewport()->height());
    m_offsetY = std::clamp(y, 0.0, maximum);
    // Setting the bar calls scrollContentsBy(), which would replace the exact offset with the
    // rounded one. The flag holds it back.
    m_settingOffset = true;
    verticalScrollBar()->setValue(int(std::round(m_offsetY)));
    m_settingOffset = false;
    viewport()->update();
    // Called after the bar is set and the flag cleared, so the other column reads a finished
    // position.
    m_owner.syncVerticalScroll(m_side);
}

void SideBySideColumnView::scrollContentsBy(int, int dy)
{
    // Reached with the flag clear when the bar itself moves, as on dragging or keys; its value
    // then becomes the offset. A purely horizontal scroll has a dy of 0 and leaves the other
    // column alone.
    if (dy != 0 && !m_settingOffset) {
        m_offsetY = verticalScrollBar()->value();
        m_owner.syncVerticalScroll(m_side);
    }
    viewport()->update();
}

void SideBySideColumnView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Takes y in content coordinates, so callers add m_offsetY to a viewport position. At a line
// height of 18, y = 45 is row 2. The space below the last row belongs to no row.
std::optional<qsizetype> SideBySideColumnView::rowIndex(double y) const
{
    const auto row = qsizetype(std::floor(y / m_owner.lineHeight()));
    if (y < 0 || row >= m_owner.rows().size())
        return std::nullopt;
    return row;
}

// Painting, clicking, tooltips and accessibility all get their button areas from here, so they
// agree as long as they pass the same row top and reviewed state. The rectangles are in content
// coordinates; the title is the full one and shownTitle what fits.
QList<SideBySideColumnView::Pill> SideBySideColumnView::pills(double y, bool reviewed) const
{
    QList<Pill> result;
    const double lineHeight = m_owner.lineHeight();
    // The pill is centred in its row: at a line height of 20 it is 15 high and starts 2.5 below
    // the row's top.
    const double ph = std::max(lineHeight - 5, 14.0);
    const double top = y + (lineHeight - ph) / 2;
    const QFont &font = m_owner.badgeFont();
    DiffStagingReview &review = m_owner.stagingReview();
    // Right to left, as they are laid out.
    QList<std::pair<QString, PillAction>> wanted;
    QList<double> widths;
    if (review.canStageHunks() && review.handles(DiffStagingReview::Request::stageOrUnstageHunk)) {
        wanted.append({review.isStagedMode() ? ChunkPillTitles::stage[1] : ChunkPillTitles::stage[0], PillAction::stage});
        widths.append(widestTitle(font, ChunkPillTitles::stage) + 22);
    }
    // Each pill needs its own check, so the list may hold any selection of the three, down to
    // none.
    if (review.canDiscardHunks() && review.handles(DiffStagingReview::Request::discardHunk)) {
        wanted.append({ChunkPillTitles::discard[0], PillAction::discard});
        widths.append(widestTitle(font, ChunkPillTitles::discard) + 22);
    }
    if (review.handles(DiffStagingReview::Request::toggleHunkReviewed)) {
        wanted.append({reviewed ? ChunkPillTitles::review[1] : ChunkPillTitles::review[0], PillAction::review});
        widths.append(widestTitle(font, ChunkPillTitles::review) + 22);
    }
    if (wanted.isEmpty())
        return result;
    // The pills keep to the column and clear of the chunk's line label; in a narrow column they
    // share the room and elide their titles.
    constexpr double spacing = 8;
    constexpr double smallestPill = 30;
    const double right = double(viewport()->width()) - 12;
    // The label is measured from a wide sample instead of the chunk's own numbers, so the pills
    // stand at the same place in each chunk.
    const double left = 12 + QFontMetricsF(m_owner.metrics().hunkFont).horizontalAdvance(QStringLiteral("+00000,000")) + 8;
    double natural = 0;
    for (const double width : widths)
        natural += width;
    const double room = right - left - spacing * double(wanted.size() - 1);
    // With natural widths of 100, 90 and 120 and a room of 172, the scale is 172 / 310, about
    // 0.555, and the pills become 55, 49 and 66 wide. If they fit, the scale is 1 and the widths
    // stay as they are.
    const double scale = natural > room ? std::max(0.0, room) / natural : 1.0;
    const QFontMetricsF metrics(font);
    double x = right;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const double width = scale < 1.0 ? std::max(smallestPill, std::floor(widths[i] * scale)) : widths[i];
        const QString &title = wanted[i].first;
        // The title keeps 5 pixels free on each side. The elided form goes into shownTitle only,
        // so the tooltip can still give the whole title.
        const QString shown = metrics.horizontalAdvance(title) <= width - 10 ? title
                                                                              : metrics.elidedText(title, Qt::ElideRight, width - 10);
        result.append({title, QRectF(x - width, top, width, ph), wanted[i].second, shown});
        // x is the right edge of the next pill, which is why the first one wanted stands furthest
        // right.
        x -= width + spacing;
    }
    return result;
}

std::optional<SideBySideColumnView::Pill> SideBySideColumnView::pillAt(QPointF viewportPoint) const
{
    const DiffDocument *document = m_owner.document();
    // Pills are drawn in the new column only, so the old one has nothing to hit.
    if (m_side != SideBySideDiffView::Side::newSide || !document)
        return std::nullopt;
    // The pill rectangles are in content coordinates, so both scroll offsets are added to the
    // pointer position.
    const QPointF point = viewportPoint + QPointF(horizontalScrollBar()->value(), m_offsetY);
    const auto row = rowIndex(point.y());
    if (!row)
        return std::nullopt;
    const SideBySideRow &entry = m_owner.rows()[*row];
    if (entry.kind != SideBySideRowKind::hunkHeader || entry.hunkIndex < 0 || entry.hunkIndex >= document->hunks.size())
        return std::nullopt;
    const QString hash = document->hunks[entry.hunkIndex].contentHash;
    // The row's top is computed as in paintEvent(), and the reviewed state is looked up as in
    // drawHunkHeader(), so the tested area is the painted one.
    for (const Pill &pill : pills(m_owner.lineHeight() * double(*row), m_owner.stagingReview().reviewedContentHashes().contains(hash))) {
        if (pill.rect.contains(point))
            return pill;
    }
    return std::nullopt;
}

bool SideBySideColumnView::viewportEvent(QEvent *event)
{
    // An elided pill shows its whole title as its tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<Pill> pill = pillAt(help->pos());
        if (pill && pill->shownTitle != pill->title)
            QToolTip::showText(help->globalPos(), pill->title, viewport());
        else
            QToolTip::hideText();
        // The event counts as handled in both cases, which keeps the default tooltip handling out.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SideBySideColumnView::click(QPointF viewportPoint)
{
    // Done before the checks, so a click anywhere in either column moves the keyboard focus there.
    setFocus(Qt::MouseFocusReason);
    const DiffDocument *document = m_owner.document();
    if (m_side != SideBySideDiffView::Side::newSide || !document)
        return;
    const QPointF point = viewportPoint + QPointF(horizontalScrollBar()->value(), m_offsetY);
    const auto row = rowIndex(point.y());
    if (!row)
        return;
    const SideBySideRow &entry = m_owner.rows()[*row];
    if (entry.kind != SideBySideRowKind::hunkHeader || entry.hunkIndex < 0 || entry.hunkIndex >= document->hunks.size())
        return;
    // Taken as a copy, so the toggle request does not pass on a reference into the document.
    const QString hash = document->hunks[entry.hunkIndex].contentHash;
    DiffStagingReview &review = m_owner.stagingReview();
    for (const Pill &pill : pills(m_owner.lineHeight() * double(*row), m_owner.stagingReview().reviewedContentHashes().contains(hash))) {
        if (!pill.rect.contains(point))
            continue;
        switch (pill.action) {
        case PillAction::stage:
            review.request(DiffStagingReview::Request::stageOrUnstageHunk, entry.hunkIndex);
            break;
        case PillAction::discard:
            review.request(DiffStagingReview::Request::discardHunk, entry.hunkIndex);
            break;
        case PillAction::review:
            review.requestToggleReviewed(hash);
            break;
        }
        // Pills do not overlap, so the first hit ends the search. Nothing of the row is read after
        // the request, in case its handler replaces the document.
        return;
    }
}

void SideBySideColumnView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        click(event->position());
    else
        QAbstractScrollArea::mousePressEvent(event);
}

void SideBySideColumnView::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint local = viewport()->mapFrom(this, event->pos());
    // Only the vertical offset matters here: the menu depends on the row and the side, not on the
    // horizontal position.
    const auto row = rowIndex(local.y() + m_offsetY);
    if (!row)
        return;
    // The menu is owned by this statement and lives until exec() returns.
    if (std::unique_ptr<QMenu> menu = m_owner.hunkMenu(*row, m_side))
        menu->exec(event->globalPos());
}

void SideBySideColumnView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPointF offset(horizontalScrollBar()->value(), m_offsetY);
    // From here on everything is drawn in content coordinates, with row i at i * lineHeight. The
    // dirty rectangle is shifted the same way to match.
    painter.translate(-offset);
    const QRectF dirty = QRectF(event->rect()).translated(offset);
    const DiffSurfaceColors &surface = m_owner.surface();
    painter.fillRect(dirty, surface.background);
    const DiffDocument *document = m_owner.document();
    const QList<SideBySideRow> &rows = m_owner.rows();
    if (!document || rows.isEmpty())
        return;
    const double lineHeight = m_owner.lineHeight();
    // Only rows touching the dirty area are drawn. At a line height of 20, an area from 100 to 340
    // gives rows 5 up to, but not including, 18, capped by the row count.
    const qsizetype first = std::max<qsizetype>(qsizetype(std::floor(dirty.top() / lineHeight)), 0);
    const qsizetype last = std::min<qsizetype>(qsizetype(std::ceil(dirty.bottom() / lineHeight)) + 1, rows.size());
    if (first >= last)
        return;
    // Row backgrounds reach at least to the right edge of the repainted area, even where that lies
    // beyond the content.
    const double width = std::max(m_contentSize.width(), dirty.right());
    painter.fillRect(QRectF(m_owner.gutterWidth(), dirty.top(), 1, dirty.height()), surface.hairline);
    const DiffFontMetrics &metrics = m_owner.metrics();
    for (qsizetype i = first; i < last; ++i) {
        const SideBySideRow &row = rows[i];
        const QRectF rect(0, double(i) * lineHeight, width, lineHeight);
        switch (row.kind) {
        case SideBySideRowKind::fileHeader: {
            painter.fillRect(rect, surface.chrome);
            if (row.fileIndex >= 0 && row.fileIndex < document->files.size()) {
                const DiffFileDescriptor &file = document->files[row.fileIndex];
                QString text;
                // Git writes "/dev/null" for the side on which a file does not exist, so that side
                // says what happened to the file instead.
                if (m_side == SideBySideDiffView::Side::oldSide)
                    text = file.oldPath == QLatin1String("/dev/null") ? QStringLiteral("(new file)") : file.oldPath;
                else
                    text = file.newPath == QLatin1String("/dev/null") ? QStringLiteral("(deleted)") : file.newPath;
                painter.setFont(metrics.hunkFont);
                painter.setPen(surface.secondaryText);
                painter.drawText(QPointF(12, rect.top() + metrics.hunkBaseline), text);
            }
            break;
        }
        case SideBySideRowKind::hunkHeader:
            drawHunkHeader(painter, row, rect);
            break;
        default:
            drawCell(painter, m_side == SideBySideDiffView::Side::oldSide ? row.left : row.right, rect);
            break;
        }
    }
}

void SideBySideColumnView::drawHunkHeader(QPainter &painter, const SideBySideRow &row, const QRectF &rect)
{
    const DiffDocument &document = *m_owner.document();
    const DiffSurfaceColors &surface = m_owner.surface();
    const bool valid = row.hunkIndex >= 0 && row.hunkIndex < document.hunks.size();
    const bool reviewed = valid && m_owner.stagingReview().reviewedContentHashes().contains(document.hunks[row.hunkIndex].contentHash);
    const bool dark = m_owner.theme().palette.isDark;
    // A reviewed chunk has a teal tint in both columns, since each of them draws its own half of
    // the header.
    painter.fillRect(rect, reviewed ? blendColor(surface.chrome, DiffTints::teal(dark), dark ? 0.16 : 0.12) : surface.chrome);
    painter.fillRect(QRectF(0, rect.top(), rect.width(), 0.5), surface.hairline);
    painter.fillRect(QRectF(0, rect.bottom() - 0.5, rect.width(), 0.5), surface.hairline);
    // Without a matching chunk the bar and its hairlines are still drawn, so the row does not look
    // like a gap.
    if (!valid)
        return;
    const DiffHunkDescriptor &hunk = document.hunks[row.hunkIndex];
    const DiffFontMetrics &metrics = m_owner.metrics();
    painter.setFont(metrics.hunkFont);
    if (m_side == SideBySideDiffView::Side::oldSide) {
        painter.setPen(surface.secondaryText);
        // The old column carries the header line's text, up to the drawing limit; the new column
        // has only the position label, which leaves room for the pills.
        painter.drawText(QPointF(12, rect.top() + metrics.hunkBaseline),
                         document.renderedLine(hunk.headerLineIndex, SyntaxHighlightedText::drawByteLimit).text);
        return;
    }
    painter.setPen(surface.tertiaryText);
    QString label = QLatin1Char('+') + QString::number(hunk.newStart);
    // As in unified diff headers, a count of 1 is left out: a start of 12 reads "+12" with one
    // line and "+12,5" with five.
    if (hunk.newCount != 1)
        label += QLatin1Char(',') + QString::number(hunk.newCount);
    painter.drawText(QPointF(12, rect.top() + metrics.hunkBaseline), label);
    // rect.top() is the row's content position, the same value pillAt() and click() pass for this
    // row.
    for (const Pill &pill : pills(rect.top(), reviewed)) {
        QColor fill = surface.pillFill;
        QColor outline = surface.hairline;
        QColor title = surface.pillText;
        if (pill.action == PillAction::discard) {
            fill = blendColor(surface.pillFill, surface.destructiveText, 0.08);
            outline = withAlpha(surface.destructiveText, 0.45);
            title = surface.destructiveText;
        } else if (pill.action == PillAction::review && reviewed) {
            fill = blendColor(surface.pillFill, DiffTints::teal(dark), 0.32);
        }
        // Saved for each pill so that smoothing, pen and brush do not carry over into the rows
        // drawn next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(outline, 0.75));
        painter.setBrush(fill);
        painter.drawRoundedRect(pill.rect.adjusted(0.25, 0.25, -0.25, -0.25), 5, 5);
        painter.setFont(m_owner.badgeFont());
        painter.setPen(title);
        const QFontMetricsF badge(m_owner.badgeFont());
        painter.drawText(QPointF(pill.rect.center().x() - badge.horizontalAdvance(pill.shownTitle) / 2,
                                 pill.rect.center().y() - badge.height() / 2 + badge.ascent()),
                         pill.shownTitle);
        painter.restore();
    }
}

// Returns the right edge of the badge, so that the caller can place another one after it.
double SideBySideColumnView::drawBadge(QPainter &painter, const QString &text, double x, double y)
{
    const DiffSurfaceColors &surface = m_owner.surface();
    const QFontMetricsF metrics(m_owner.badgeFont());
    const double lineHeight = m_owner.lineHeight();
    // The badge is centred in the row: at a line height of 20 it is 14 high and starts 3 below the
    // top. The corner radius of half its height makes the ends round.
    const double h = std::max(lineHeight - 6, 14.0);
    const double w = std::ceil(metrics.horizontalAdvance(text)) + 14;
    const QRectF capsule(x, y + (lineHeight - h) / 2, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(surface.hairline, 1));
    painter.setBrush(surface.chrome);
    painter.drawRoundedRect(capsule, h / 2, h / 2);
    painter.setFont(m_owner.badgeFont());
    painter.setPen(surface.secondaryText);
    painter.drawText(QPointF(x + 7, capsule.center().y() - metrics.height() / 2 + metrics.ascent()), text);
    painter.restore();
    return x + w;
}

void SideBySideColumnView::drawCell(QPainter &painter, const std::optional<SideBySideCell> &cell, const QRectF &rect)
{
    const ResolvedDiffTheme &theme = m_owner.theme();
    const bool dark = theme.palette.isDark;
    if (!cell) {
        drawEmptyCell(painter, rect);
        return;
    }
    const DiffDocument &document = *m_owner.document();
    // The layers go from back to front: line background, gutter, changed-range marks, text and
    // badges. Context lines keep the plain background.
    if (cell->kind == DiffLineKind::addition)
        painter.fillRect(rect, withAlpha(theme.addedBackground, 0.66));
    else if (cell->kind == DiffLineKind::deletion)
        painter.fillRect(rect, withAlpha(theme.deletedBackground, 0.66));
    drawCellGutter(painter, *cell, rect);
    const DiffRenderedLine rendered = document.renderedLine(cell->lineIndex, SyntaxHighlightedText::drawByteLimit);
    // The marker is cut off here because drawCellGutter() draws the sign itself.
    const QString content = rendered.text.isEmpty() ? QString() : rendered.text.mid(1);
    const DiffFontMetrics &metrics = m_owner.metrics();
    const double gutter = m_owner.gutterWidth();
    const qint64 tabWidth = m_owner.tabWidth();
    const bool invisibles = m_owner.showInvisibleCharacters();
    const auto spans = m_owner.spans(m_side).constFind(cell->lineIndex);
    // When no spans have arrived yet, or the line has none, an empty list is passed and the text
    // is still drawn.
    const HighlightedLine highlighted = SyntaxHighlightedText::attributed(
        content, {}, theme, 0, m_owner.syntaxColoringEnabled(), invisibles, tabWidth,
        spans != m_owner.spans(m_side).constEnd() ? *spans : QList<SyntaxTokenSpan>{});
    const QString &text = highlighted.text;
    // With invisible characters shown, the text has one more character after the content. Leaving
    // it out of the length keeps a mark from running under it.
    const qint64 contentLength = text.size() - (invisibles ? 1 : 0);
    // Changed ranges count in the original text, while the layout holds the text with its tabs
    // expanded. This maps one to the other.
    const TabExpandedText expanded(content, tabWidth);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[range, colour] : highlighted.colours) {
        QTextLayout::FormatRange format;
        format.start = int(range.location);
        format.length = int(range.length);
        format.format.setForeground(colour);
        formats.append(format);
    }
    QTextLayout layout(text, metrics.monoFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // Wide enough that the single line takes in the whole text; long lines are reached by
    // scrolling, not by wrapping.
    line.setLineWidth(1e7);
    layout.endLayout();
    const double textX = gutter + SideBySideDiffView::markerWidth + SideBySideDiffView::textPadding;
    if (!cell->highlightRanges.isEmpty()) {
        const bool added = cell->kind == DiffLineKind::addition;
        const QColor mark = blendColor(added ? theme.addedBackground : theme.deletedBackground,
                                       added ? DiffTints::green(dark) : DiffTints::red(dark), dark ? 0.3 : 0.22);
        QPainterPath path;
        for (const Utf16Range &range : cell->highlightRanges) {
            // The range is moved into expanded positions and cut at the end of the content. One
            // that starts beyond the drawn part, as in a truncated line, comes out empty and is
            // skipped.
            const Utf16Range shown = expanded.displayRange(range, 0);
            const qint64 start = shown.location;
            const qint64 end = std::min(shown.location + shown.length, contentLength);
            if (start >= end)
                continue;
            const double x1 = line.cursorToX(int(start));
            const double x2 = line.cursorToX(int(end));
            // The mark extends one pixel past the characters on both sides and is at least 3 wide.
            // All ranges go into one path, filled in one go before the text, which therefore stays
            // on top.
            path.addRoundedRect(QRectF(textX + x1 - 1, rect.top() + 2, std::max(x2 - x1 + 2, 3.0), rect.height() - 4), 3, 3);
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, mark);
        painter.restore();
    }
    // draw() takes the top of the layout, so the line's ascent is subtracted to put the text on
    // the same baseline as the sign in the gutter.
    layout.draw(&painter, QPointF(textX, rect.top() + metrics.monoBaseline - line.ascent()));
    double x = textX + line.naturalTextWidth() + 10;
    // Badges follow the text from left to right. After a truncation badge x moves on, so the
    // newline badge stands 6 pixels behind it and not on top of it.
    if (const auto badge = rendered.truncationBadge())
        x = drawBadge(painter, *badge, x, rect.top()) + 6;
    if (cell->hasNoNewlineMarker)
        drawBadge(painter, QStringLiteral("No newline at end of file"), x, rect.top());
}

// A side with no line: a hatched fill.
void SideBySideColumnView::drawEmptyCell(QPainter &painter, const QRectF &rect)
{
    const DiffSurfaceColors &surface = m_owner.surface();
    painter.fillRect(rect, withAlpha(surface.chrome, 0.55));
    painter.save();
    painter.setClipRect(rect);
    QPainterPath hatch;
    // The strokes rise at 45 degrees, one every 7 pixels. Starting a full row height to the left
    // fills the upper left corner too, and the clip cuts off what sticks out.
    for (double t = rect.left() - rect.height(); t < rect.right(); t += 7) {
        hatch.moveTo(t, rect.bottom());
        hatch.lineTo(t + rect.height(), rect.top());
    }
    painter.setPen(QPen(withAlpha(surface.hairline, 0.5), 0.75));
    painter.drawPath(hatch);
    painter.restore();
}

// The line number and the "+" or "−" before the text.
void SideBySideColumnView::drawCellGutter(QPainter &painter, const SideBySideCell &cell, const QRectF &rect)
{
    const DiffSurfaceColors &surface = m_owner.surface();
    const bool dark = m_owner.theme().palette.isDark;
    const DiffFontMetrics &metrics = m_owner.metrics();
    const double gutter = m_owner.gutterWidth();
    // Numbers are right-aligned and end 8 pixels before the gutter's edge: in a gutter of 52, one
    // that is 22 wide starts at 22. A number of 0 or less is not drawn.
    if (cell.lineNumber > 0) {
        painter.setFont(metrics.gutterFont);
        painter.setPen(surface.tertiaryText);
        const QString number = QString::number(cell.lineNumber);
        const QFontMetricsF gutterMetrics(metrics.gutterFont);
        painter.drawText(QPointF(gutter - 8 - gutterMetrics.horizontalAdvance(number),
                                 rect.top() + metrics.gutterTextInset + gutterMetrics.ascent()),
                         number);
    }
    // The sign has the text's font and baseline but stands just right of the gutter line. It is
    // separate from the text, so Copy Line and the changed ranges do not include it.
    painter.setFont(metrics.monoFont);
    if (cell.kind == DiffLineKind::addition) {
        painter.setPen(DiffTints::green(dark));
        painter.drawText(QPointF(gutter + 4, rect.top() + metrics.monoBaseline), QStringLiteral("+"));
    } else if (cell.kind == DiffLineKind::deletion) {
        painter.setPen(DiffTints::red(dark));
        painter.drawText(QPointF(gutter + 4, rect.top() + metrics.monoBaseline), QStringLiteral("−"));
    }
}

// MARK: header strip

SideBySideHeaderStrip::SideBySideHeaderStrip(SideBySideDiffView *owner, QWidget *parent)
    : QWidget(parent), m_owner(owner)
{
}

void SideBySideHeaderStrip::paintEvent(QPaintEvent *)
{
    if (!m_owner)
        return;
    QPainter painter(this);
    const DiffSurfaceColors &surface = m_owner->surface();
    const double w = width();
    const double h = height();
    painter.fillRect(rect(), surface.chrome);
    painter.fillRect(QRectF(0, h - 1, w, 1), surface.hairline);
    // The same split as in layoutChildren(), so this line continues the divider between the
    // columns: both give 399 at a width of 800.
    const double divider = std::floor((w - 1) / 2);
    painter.fillRect(QRectF(divider, 0, 1, h), surface.hairline);
    const QFont title = viewFont(11.5, QFont::DemiBold);
    const QFont detail = viewFont(11.5);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF detailMetrics(detail);
    const double baseline = (h - titleMetrics.height()) / 2 + titleMetrics.ascent();
    // On a narrow strip the summary gives way to the right side's heading and title: elided, or left out.
    const double afterTitle = divider + 13 + titleMetrics.horizontalAdvance(QStringLiteral("After  ")) +
                              detailMetrics.horizontalAdvance(m_owner->newTitle());
    // At a width of 800 with the divider at 399, a heading of 45 and a title of 60, the right side
    // ends at 517. That leaves 800 - 12 - 529 = 259 for the summary.
    const double summaryRoom = w - 12 - (afterTitle + 12);
    const QString summary = summaryRoom < detailMetrics.horizontalAdvance(QStringLiteral("M…M"))
                                ? QString()
                                : detailMetrics.elidedText(m_owner->summaryText(), Qt::ElideRight, summaryRoom);
    // Measured after eliding, since the right title's limit and the summary's position both depend
    // on what is really drawn. An empty summary takes no width.
    const double summaryWidth = detailMetrics.horizontalAdvance(summary);
    auto side = [&](double x, double limit, const QString &heading, const QString &name) {
        painter.setFont(title);
        painter.setPen(surface.secondaryText);
        painter.drawText(QPointF(x, baseline), heading);
        const double after = x + titleMetrics.horizontalAdvance(heading + QStringLiteral("  "));
        painter.setFont(detail);
        painter.setPen(surface.tertiaryText);
        // On a very narrow strip the limit can lie to the left of the name's start, so the
        // available width is held at 0 or more.
        painter.drawText(QPointF(after, baseline),
                         detailMetrics.elidedText(name, Qt::ElideMiddle, std::max(0.0, limit - after)));
    };
    side(12, divider - 8, QStringLiteral("Before"), m_owner->oldTitle());
    // The summary starts 12 pixels from the right edge less its width, so this limit leaves
    // another 12 between title and summary.
    side(divider + 13, w - summaryWidth - 24, QStringLiteral("After"), m_owner->newTitle());
    painter.setFont(detail);
    painter.setPen(surface.tertiaryText);
    painter.drawText(QPointF(w - summaryWidth - 12, baseline), summary);
}

} // namespace brindlemoor
