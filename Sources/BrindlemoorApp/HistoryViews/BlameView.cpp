/*
 * Draws a blame document as fixed-height rows and turns pointer, keyboard and menu input into
 * hovering, opening and copying. setDocument and setSettings both go through buildRecords, which
 * flattens the document into row records that index a list of commit gutters and then sizes the
 * scroll bars. Painting reads those records and asks layoutFor for the text, which is cached by
 * row number, so a change to the text, its font or its colours has to drop the cache. Painting,
 * rowAt and rowRect share one geometry: top padding plus row times row height, less the scroll
 * value.
 */
#include "HistoryViews/BlameView.h"

#include "HistoryViews/BlameAccessibility.h"
#include "DiffViews/SyntaxHighlightedText.h"
#include "HistoryViews/CommitDateText.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "Theme/AppTheme.h"
#include "Theme/RowMetrics.h"
#include "Theme/TextStyles.h"
#include "Theme/ViewTheme.h"

#include "History/CommitDateLabels.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace brindlemoor {

namespace {

constexpr const RowMetrics::BlameRow &blameSizes = RowMetrics::blame;

// Laid-out rows kept at most; a screenful needs a few dozen.
constexpr size_t layoutCacheLimit = 2048;

} // namespace

BlameView::BlameView(QWidget *parent) : QAbstractScrollArea(parent)
{
    BlameAccessibility::installFactory();
    setObjectName(QStringLiteral("blameLines"));
    setAccessibleName(QStringLiteral("Blame Lines"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // light a commit.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Blame Lines Vertical Scroll Bar"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Blame Lines Horizontal Scroll Bar"));
    verticalScrollBar()->setSingleStep(blameSizes.rowHeight);
    horizontalScrollBar()->setSingleStep(20);
    // A theme and font to paint with before the first setSettings. m_codeFont is derived from the
    // font name, so the two are updated together here and in setSettings.
    m_settings.theme = ResolvedDiffTheme::from(DiffThemePalette::resolved(DiffThemePalette::automaticThemeId, false));
    m_settings.codeBackground = m_settings.theme.background;
    m_codeFont = DiffFontMetrics::forFont(m_settings.fontName, 12).monoFont;
}

// Defined here, where QTextLayout is complete: the header only forward-declares it, and destroying
// the cached unique_ptrs needs the full type.
BlameView::~BlameView() = default;

// A null document is allowed and leaves no rows. Spans and the current row are row indexes into
// the old document, so both are reset, and clearing m_paintedRows lets rowsPainted fire again.
void BlameView::setDocument(std::shared_ptr<const BlameDocument> document, const QString &path)
{
    m_document = std::move(document);
    m_path = path;
    m_extension = QFileInfo(path).suffix();
    m_spans.clear();
    m_paintedRows = false;
    m_currentRow = -1;
    buildRecords();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Documents are compared by pointer, so a reload with equal content still counts as another
// document. The null test comes first because two null pointers would compare equal. Entry i of
// the spans belongs to row i; only the layouts depend on them, so the records stay.
void BlameView::setSpans(const std::shared_ptr<const BlameDocument> &forDocument, QList<QList<SyntaxTokenSpan>> spans)
{
    if (!forDocument || forDocument != m_document)
        return;
    m_spans = std::move(spans);
    dropLayouts();
    viewport()->update();
}

void BlameView::clearSpans()
{
    // With no spans the rows are already plain, so the cached layouts are kept and nothing is
    // repainted.
    if (m_spans.isEmpty())
        return;
    m_spans.clear();
    dropLayouts();
    viewport()->update();
}

// A full rebuild, because the date format changes the gutter texts, the tab width changes the
// longest line and the font changes the scroll range. Spans and the current row survive, and
// rowsPainted is not armed again.
void BlameView::setSettings(const BlameViewSettings &settings)
{
    m_settings = settings;
    m_codeFont = DiffFontMetrics::forFont(settings.fontName, 12).monoFont;
    buildRecords();
    viewport()->update();
}

// Used both for measuring the longest line and for laying out text, so the two agree: a setting of
// 0 gives 2 and one of 12 gives 8.
qint64 BlameView::clampedTabWidth() const
{
    return std::clamp<qint64>(m_settings.tabWidth, 2, 8);
}

// Rows refer to gutters by index, so both lists are cleared and refilled together. The scroll bars
// are updated on both ways out, since they depend on the row count, the longest line and the digit
// count.
void BlameView::buildRecords()
{
    dropLayouts();
    m_rows.clear();
    m_gutters.clear();
    m_longestLine = 0;
    if (!m_document) {
        updateScrollBars();
        return;
    }
    const BlameDocument &document = *m_document;
    // 42 lines still get 3 digits; 1250 lines get 4.
    m_digits = std::max(3, int(QString::number(document.lines.size()).size()));
    const auto range = document.dateRange();
    // One instant is passed for every label, so relative dates within one build are measured from
    // the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Lets each commit's texts be built once and shared by all its lines, which look up their
    // gutter here.
    QHash<QString, int> gutterOf;
    gutterOf.reserve(document.commits.size());
    for (auto it = document.commits.cbegin(); it != document.commits.cend(); ++it) {
        const BlameCommitInfo &commit = it.value();
        CommitGutter gutter;
        gutter.oid = commit.oid;
        gutter.uncommitted = commit.isUncommitted();
        // The date stays empty for uncommitted lines, so it takes no width when painted and the
        // author text gets the room.
        if (gutter.uncommitted) {
            gutter.id = QStringLiteral("———");
            gutter.author = QStringLiteral("Not Committed Yet");
            gutter.tooltip = QStringLiteral("Not committed yet");
        } else {
            gutter.id = commit.shortOID();
            gutter.author = commit.authorName;
            gutter.date = CommitDateLabelCache::shared().label(commit.authorDate, m_settings.dateFormat, now);
            gutter.tooltip = commit.shortOID() + QStringLiteral(" — ") + commit.summary + QLatin1Char('\n') +
                             commit.authorName + QStringLiteral(" <") + commit.authorEmail + QStringLiteral(">\n") +
                             CommitDateText::full(commit.authorDate);
        }
        // The size before push_back is the index the new gutter is about to take.
        gutterOf.insert(it.key(), int(m_gutters.size()));
        m_gutters.push_back(std::move(gutter));
    }
    // A tab is already counted once in the line's size, so it adds only the rest of its width: at
    // width 4, a tab and two letters count 3 + 3 = 6.
    const qint64 tabExtra = clampedTabWidth() - 1;
    m_rows.reserve(size_t(document.lines.size()));
    for (const BlameLine &line : document.lines) {
        RowRecord record;
        // -1 marks a line whose commit the document does not list; code that indexes m_gutters has
        // to test for it first.
        record.commit = gutterOf.value(line.oid, -1);
        record.uncommitted = record.commit >= 0 && m_gutters[size_t(record.commit)].uncommitted;
        record.heatValue = document.heat(line, range);
        record.heat = HistoryViewStyle::heatColor(record.heatValue);
        record.startsGroup = line.startsGroup;
        m_rows.push_back(record);
        m_longestLine = std::max(m_longestLine, qint64(line.content.size()) + tabExtra * line.content.count(QLatin1Char('\t')));
    }
    updateScrollBars();
}

// Measured in the same font that paintEvent uses for the numbers and rounded up, so m_digits
// digits fit between the paddings.
int BlameView::lineNumberWidth() const
{
    return int(std::ceil(QFontMetricsF(textFont(TextStyle::monoSecondary)).horizontalAdvance(QString(m_digits, QLatin1Char('0'))))) +
           2 * blameSizes.gutterPadding;
}

// The x of the text before horizontal scrolling; paintEvent adds the scroll offset itself. The sum
// follows the painted order: heat strip, gutter, number column, padding.
int BlameView::codeLeft() const
{
    return blameSizes.heatStripWidth + blameSizes.gutterWidth + lineNumberWidth() + blameSizes.codeLeftPadding;
}

// Has to run after a change to the rows, the longest line, the code font or the viewport size. The
// maximum is the content that does not fit: 3000 pixels of rows in a 600 pixel viewport scroll to
// 2400.
void BlameView::updateScrollBars()
{
    const int rows = int(m_rows.size());
    const int contentHeight = rows * blameSizes.rowHeight + 2 * blameSizes.verticalPadding;
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The width is estimated from one character's advance, so no row has to be laid out to know
    // how far the view scrolls sideways.
    const double advance = QFontMetricsF(m_codeFont).horizontalAdvance(QLatin1Char('M'));
    const int contentWidth =
        std::max(blameSizes.minimumRowWidth,
                 codeLeft() + int(std::ceil(double(m_longestLine) * advance)) + blameSizes.codeRightPadding);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// Destroys the layouts, so references obtained from layoutFor are dead afterwards.
void BlameView::dropLayouts()
{
    m_layouts.clear();
}

// The reference belongs to the cache and lasts until dropLayouts or until a later call finds the
// cache full and clears it, so use it before asking for another row. The row must be valid. The
// cache is mutable, which lets const readers fill it.
QTextLayout &BlameView::layoutFor(int row) const
{
    if (const auto found = m_layouts.find(row); found != m_layouts.end())
        return *found->second;
    // A full cache is emptied as a whole instead of tracking which rows are oldest; the rows in
    // view are laid out again as they are painted.
    if (m_layouts.size() >= layoutCacheLimit)
        m_layouts.clear();
    const BlameLine &line = m_document->lines[row];
    auto layout = std::make_unique<QTextLayout>();
    layout->setFont(m_codeFont);
    // An empty line is laid out as a single space, so codeText returns a space for it as well.
    if (line.content.isEmpty()) {
        layout->setText(QStringLiteral(" "));
    } else {
        // Until the spans of this document arrive the text is drawn plain: nothing is lexed here.
        const bool colored = m_settings.syntaxColoring && row < m_spans.size();
        // Spans may cover fewer rows than the document. A row past their end is passed without
        // spans, which also keeps m_spans from being read out of range.
        const HighlightedLine highlighted = SyntaxHighlightedText::attributed(
            line.content, m_extension, m_settings.theme, 0, colored, false, clampedTabWidth(),
            colored ? std::optional<QList<SyntaxTokenSpan>>(m_spans[row]) : std::optional<QList<SyntaxTokenSpan>>());
        layout->setText(highlighted.text);
        QList<QTextLayout::FormatRange> formats;
        formats.reserve(highlighted.colours.size());
        for (const auto &[range, color] : highlighted.colours) {
            QTextLayout::FormatRange format;
            format.start = int(range.location);
            format.length = int(range.length);
            format.format.setForeground(color);
            formats.append(format);
        }
        layout->setFormats(formats);
    }
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    // Wide enough that a line is not wrapped: paintEvent measures only lineAt(0) and expects the
    // whole row in it.
    textLine.setLineWidth(1e7);
    layout->endLayout();
    return *m_layouts.emplace(row, std::move(layout)).first->second;
}

// The top is negative for a row above the view. With a padding of 4 and rows 20 high, row 10
// starts at 204, and at 54 once scrolled by 150. The width includes the horizontal maximum, so the
// row still reaches the right edge when scrolled fully sideways.
QRect BlameView::rowRect(int row) const
{
    const int top = blameSizes.verticalPadding + row * blameSizes.rowHeight - verticalScrollBar()->value();
    return {-horizontalScrollBar()->value(), top,
            std::max(viewport()->width(), blameSizes.minimumRowWidth) + horizontalScrollBar()->maximum(),
            blameSizes.rowHeight};
}

// The inverse of rowRect for the vertical position; x is ignored, so gutter and code count alike.
// Returns -1 above the first row, below the last and without a document.
int BlameView::rowAt(const QPoint &viewportPosition) const
{
    const int y = viewportPosition.y() + verticalScrollBar()->value() - blameSizes.verticalPadding;
    // Tested before dividing because integer division rounds toward zero: -5 / 20 is 0 and would
    // name the first row for a point in the top padding.
    if (y < 0 || !m_document)
        return -1;
    const int row = y / blameSizes.rowHeight;
    return row < int(m_rows.size()) ? row : -1;
}

void BlameView::paintEvent(QPaintEvent *)
{
    const int rowHeight = blameSizes.rowHeight;
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_settings.codeBackground);
    if (!m_document || m_rows.empty())
        return;
    const ThemeAppearance appearance = AppThemeColors::appearanceOf(palette());
    const ViewColors colors = ViewColors::from(palette());
    const QColor chrome = AppThemeColors::resolve(ThemeRole::chrome, appearance);
    const QColor hashText = AppThemeColors::resolve(ThemeRole::hashText, appearance);
    const QColor separator = withAlpha(colors.hairline, 0.35);
    const int scrollY = verticalScrollBar()->value();
    // Both ends are inclusive and may be partly visible. With a padding of 4, rows 20 high, a
    // scroll of 150 and a viewport of 600, rows 7 (146 / 20) to 37 (746 / 20) are painted.
    const int first = std::max(0, (scrollY - blameSizes.verticalPadding) / rowHeight);
    const int last = std::min(int(m_rows.size()) - 1,
                              (scrollY + viewport()->height() - blameSizes.verticalPadding) / rowHeight);
    // The strip, gutter and numbers are offset too, so they scroll sideways along with the code.
    const int x0 = -horizontalScrollBar()->value();
    const int numberWidth = lineNumberWidth();
    const int rowWidth = std::max(viewport()->width(), blameSizes.minimumRowWidth) + horizontalScrollBar()->maximum();
    const QFontMetricsF authorMetrics(textFont(TextStyle::rowDetail));
    const QFontMetricsF monoMetrics(textFont(TextStyle::monoSecondary));
    for (int row = first; row <= last; ++row) {
        const RowRecord &record = m_rows[size_t(row)];
        const BlameLine &line = m_document->lines[row];
        const int y = blameSizes.verticalPadding + row * rowHeight - scrollY;
        const bool hovered = m_hoveredOID && *m_hoveredOID == line.oid;
        // Filled first, so that the column fills and the text go on top of the hover tint.
        if (hovered)
            painter.fillRect(QRect(x0, y, rowWidth, rowHeight), withAlpha(colors.accent, 0.06));
        painter.fillRect(QRect(x0, y, blameSizes.heatStripWidth, rowHeight), record.heat);
        const QRect gutter(x0 + blameSizes.heatStripWidth, y, blameSizes.gutterWidth, rowHeight);
        painter.fillRect(gutter, chrome);
        // The tint grows with the heat: a heatValue of 0.5 gives an alpha of 0.15. Hovering
        // replaces it with a fixed 0.3.
        painter.fillRect(gutter, withAlpha(record.heat, hovered ? 0.3 : 0.1 + 0.1 * record.heatValue));
        if (record.startsGroup && record.commit >= 0) {
            const CommitGutter &commit = m_gutters[size_t(record.commit)];
            const double dateWidth = monoMetrics.horizontalAdvance(commit.date);
            QRectF box(gutter.left() + blameSizes.gutterPadding, y, blameSizes.gutterIdWidth, rowHeight);
            painter.setFont(textFont(TextStyle::monoSecondaryStrong));
            painter.setPen(commit.uncommitted ? colors.secondaryText : hashText);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, commit.id);
            const double authorLeft = box.right() + blameSizes.gutterSpacing;
            // QRect::right() is the last pixel inside the rectangle, hence the + 1. The date keeps
            // its measured width at the right and the author is elided into what is left: with
            // dateLeft 180, authorLeft 70 and a spacing of 6, that is 104.
            const double dateLeft = gutter.right() + 1 - blameSizes.gutterPadding - dateWidth;
            const double authorWidth = std::max(0.0, dateLeft - blameSizes.gutterSpacing - authorLeft);
            painter.setFont(textFont(TextStyle::rowDetail));
            painter.setPen(colors.primaryText);
            painter.drawText(QRectF(authorLeft, y, authorWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             authorMetrics.elidedText(commit.author, Qt::ElideRight, authorWidth));
            painter.setFont(textFont(TextStyle::monoSecondary));
            painter.setPen(colors.secondaryText);
            painter.drawText(QRectF(dateLeft, y, dateWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, commit.date);
        }
        const QRect number(gutter.right() + 1, y, numberWidth, rowHeight);
        painter.fillRect(number, chrome);
        painter.setFont(textFont(TextStyle::monoSecondary));
        painter.setPen(colors.tertiaryText);
        const int padding = blameSizes.gutterPadding;
        painter.drawText(number.adjusted(padding, 0, -padding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         lineNumberText(row));
        QTextLayout &layout = layoutFor(row);
        const double textHeight = layout.lineAt(0).height();
        // Centres the text in the row: a 15 pixel line in a 20 pixel row starts 2.5 down.
        layout.draw(&painter, QPointF(x0 + codeLeft(), y + (rowHeight - textHeight) / 2));
        if (record.startsGroup && line.finalLineNumber > 1)
            painter.fillRect(QRectF(x0, y, rowWidth, 0.5), separator);
        if (row == m_currentRow && hasFocus()) {
            painter.setPen(QPen(colors.accent, 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the one-pixel pen on pixel centres inside the row instead
            // of across its neighbours' edges.
            painter.drawRect(QRectF(x0 + 0.5, y + 0.5, rowWidth - 1, rowHeight - 1));
        }
    }
    // The flag is set before emitting, so a repaint caused by a receiver does not emit again. A
    // view without rows has returned earlier and emits nothing.
    if (!m_paintedRows) {
        m_paintedRows = true;
        emit rowsPainted();
    }
}

// Shows the line's own finalLineNumber, not the row index. The row is not checked, so callers pass
// a valid one.
QString BlameView::lineNumberText(int row) const
{
    return QString::number(m_document->lines[row].finalLineNumber).rightJustified(m_digits, QLatin1Char(' '));
}

QStringList BlameView::gutterTexts(int row) const
{
    const RowRecord &record = m_rows[size_t(row)];
    if (!record.startsGroup || record.commit < 0)
        return {QString(), QString(), QString()};
    const CommitGutter &commit = m_gutters[size_t(record.commit)];
    return {commit.id, commit.author, commit.date};
}

// Unlike gutterTexts, this names the commit on each row that has one, not just at the start of a
// group, and it checks the row. The text comes from the document, so reading it lays nothing out.
QString BlameView::accessibleRowText(int row) const
{
    if (!m_document || row < 0 || row >= rowCount())
        return {};
    const RowRecord &record = m_rows[size_t(row)];
    QStringList parts{QStringLiteral("Line ") + lineNumberText(row).trimmed()};
    if (record.commit >= 0) {
        const CommitGutter &commit = m_gutters[size_t(record.commit)];
        if (commit.uncommitted)
            parts << commit.author;
        else
            parts << commit.id << commit.author << commit.date;
    }
    return parts.join(QStringLiteral(", ")) + QStringLiteral(": ") + m_document->lines.at(row).content;
}

// With a viewport of 600, rows 20 high, a padding of 4 and a scroll of 1004, a screen is 30 rows
// and the top row is 50, giving [20, 111). The extra 1 covers a row cut off at the bottom.
std::pair<int, int> BlameView::accessibleRows() const
{
    if (!m_document || m_rows.empty())
        return {0, 0};
    const int perScreen = std::max(1, viewport()->height() / blameSizes.rowHeight);
    const int top = std::max(0, (verticalScrollBar()->value() - blameSizes.verticalPadding) / blameSizes.rowHeight);
    return {std::max(0, top - perScreen), std::min(rowCount(), top + 2 * perScreen + 1)};
}

// Goes through the cache, so asking for a row out of view lays it out and adds to laidOutRowCount.
QString BlameView::codeText(int row) const
{
    return layoutFor(row).text();
}

// The position counts in the laid-out text, not the source line. Ranges are half-open, so start 4
// and length 3 cover 4 to 6; where ranges overlap the last one wins, and outside them the plain
// colour holds.
QColor BlameView::colorAt(int row, qint64 position) const
{
    QColor color = m_settings.theme.plainText;
    for (const QTextLayout::FormatRange &format : layoutFor(row).formats())
        if (position >= format.start && position < format.start + format.length)
            color = format.format.foreground().color();
    return color;
}

QColor BlameView::heatColor(int row) const
{
    return m_rows[size_t(row)].heat;
}

// Starts from the text shared by the commit's lines and adds what is particular to this one. Empty
// when the line has no listed commit; uncommitted lines return early because there is nothing to
// open in History.
QString BlameView::tooltip(int row) const
{
    const RowRecord &record = m_rows[size_t(row)];
    if (record.commit < 0)
        return {};
    const CommitGutter &commit = m_gutters[size_t(record.commit)];
    if (commit.uncommitted)
        return commit.tooltip;
    const BlameLine &line = m_document->lines[row];
    QString text = commit.tooltip;
    // The origin is named only when the line came from a path other than the one given to
    // setDocument, as after a rename.
    if (line.originalPath != m_path)
        text += QStringLiteral("\nOriginally ") + line.originalPath + QLatin1Char(':') +
                QString::number(line.originalLineNumber);
    if (m_document->commits.value(line.oid).isBoundary)
        text += QStringLiteral("\nBoundary (root) commit");
    return text + QStringLiteral("\nClick to open in History");
}

// Commit actions are offered only for committed lines, Copy Line for each row. The lambdas capture
// strings by value, so they still work if the document is replaced while the menu is open.
void BlameView::fillRowMenu(QMenu &menu, int row)
{
    const RowRecord &record = m_rows[size_t(row)];
    const BlameLine &line = m_document->lines[row];
    if (record.commit >= 0 && !record.uncommitted) {
        const CommitGutter &commit = m_gutters[size_t(record.commit)];
        const QString oid = commit.oid;
        connect(menu.addAction(QStringLiteral("Show Commit ") + commit.id + QStringLiteral(" in History")),
                &QAction::triggered, this, [this, oid] { emit openCommitRequested(oid); });
        connect(menu.addAction(QStringLiteral("Copy Commit SHA")), &QAction::triggered, this,
                [oid] { QApplication::clipboard()->setText(oid); });
    }
    const QString content = line.content;
    connect(menu.addAction(QStringLiteral("Copy Line")), &QAction::triggered, this,
            [content] { QApplication::clipboard()->setText(content); });
}

void BlameView::setHovered(const std::optional<QString> &oid)
{
    // Moving the pointer within one commit's lines ends here and causes no repaint.
    if (oid == m_hoveredOID)
        return;
    m_hoveredOID = oid;
    viewport()->update();
}

// Takes an out-of-range row and clamps it, which the arrow and page keys rely on.
void BlameView::setCurrentRow(int row)
{
    if (m_rows.empty())
        return;
    m_currentRow = std::clamp(row, 0, int(m_rows.size()) - 1);
    // The keyboard's row lights its commit as the pointer would.
    setHovered(m_document->lines[m_currentRow].oid);
    // Scrolls only as far as needed to show the whole row. A top of -15 scrolls up by 15; a bottom
    // of 610 in a viewport of 600 scrolls down by 11, putting the row's last pixel at 599.
    const QRect rect = rowRect(m_currentRow);
    if (rect.top() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top());
    else if (rect.bottom() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.bottom() - viewport()->height() + 1);
    setAccessibleDescription(lineNumberText(m_currentRow).trimmed() + QStringLiteral(": ") + tooltip(m_currentRow));
    // setHovered repaints only when the commit changes; this repaint moves the frame between two
    // rows of the same commit.
    viewport()->update();
}

// Accepts -1, so Return without a current row does nothing.
void BlameView::openRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].uncommitted)
        return;
    emit openCommitRequested(m_document->lines[row].oid);
}

void BlameView::showRowMenu(int row, const QPoint &globalPosition)
{
    if (row < 0)
        return;
    // exec blocks until the menu closes, so the menu can live on the stack.
    QMenu menu(this);
    fillRowMenu(menu, row);
    menu.exec(globalPosition);
}

void BlameView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void BlameView::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        setHovered(m_document->lines[row].oid);
    else
        setHovered(std::nullopt);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void BlameView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons store -1, which no valid row equals, so their release cannot open a commit.
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    QAbstractScrollArea::mousePressEvent(event);
}

void BlameView::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Opens only when the button is released on the row it was pressed on, so dragging to another
    // row cancels. The clicked row becomes current without scrolling, and the keyboard continues
    // from it.
    if (event->button() == Qt::LeftButton && row >= 0 && row == m_pressedRow) {
        m_currentRow = row;
        openRow(row);
    }
    m_pressedRow = -1;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void BlameView::leaveEvent(QEvent *event)
{
    // Also puts out a commit that was lit by the keyboard.
    setHovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void BlameView::keyPressEvent(QKeyEvent *event)
{
    // A page is one row less than fits, keeping a row of context: 600 / 20 - 1 = 29. It is at
    // least 1, so paging moves even in a very low view.
    const int page = std::max(1, viewport()->height() / blameSizes.rowHeight - 1);
    // With no current row this is -1, so Down lands on row 0 and the clamp brings Page Up there
    // too.
    const int current = m_currentRow < 0 ? -1 : m_currentRow;
    switch (event->key()) {
    case Qt::Key_Down:
        setCurrentRow(current + 1);
        return;
    case Qt::Key_Up:
        setCurrentRow(current < 0 ? 0 : current - 1);
        return;
    case Qt::Key_PageDown:
        setCurrentRow(current + page);
        return;
    case Qt::Key_PageUp:
        setCurrentRow(current - page);
        return;
    case Qt::Key_Home:
        setCurrentRow(0);
        return;
    case Qt::Key_End:
        setCurrentRow(int(m_rows.size()) - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openRow(m_currentRow);
        return;
    default:
        // Keys not handled above, such as Left and Right, keep the scroll area's own behaviour.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void BlameView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key has no useful pointer position, so the menu opens under the current row at the
    // code column. With no current row, showRowMenu returns at once.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect rect = rowRect(m_currentRow);
        showRowMenu(m_currentRow, viewport()->mapToGlobal(QPoint(codeLeft(), rect.bottom())));
        return;
    }
    showRowMenu(rowAt(viewport()->mapFromGlobal(event->globalPos())), event->globalPos());
}

bool BlameView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        const QString text = row >= 0 ? tooltip(row) : QString();
        // A row without text hides the tip left from the row before. Returning true ends the
        // handling of the event here.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace brindlemoor
