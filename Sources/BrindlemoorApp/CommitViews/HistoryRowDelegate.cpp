/*
 * Paints, measures and describes the rows of the history table. The painting path goes from
 * paint(), which first tries to copy a row painted ahead, to paintItem(), which fills the
 * background and hands the row to the commit or the month header painter. A commit row's geometry
 * comes from layoutCommitRow() alone, which both painting and the tooltip's hit test use, so the
 * two agree on where the pills are. The row records are read in place from the model's QVariant,
 * and the fonts come from one shared set.
 */
#include "CommitViews/HistoryRowDelegate.h"

#include "CommitViews/AuthorAvatar.h"
#include "CommitViews/CommitGraphLanes.h"
#include "CommitViews/HistoryRowsAhead.h"
#include "Theme/RowMetrics.h"
#include "Theme/TextStyles.h"

#include "History/CommitDateLabels.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brindlemoor {

namespace {

// The row's fonts and their metrics.
struct CommitRowFonts {
    // Members are initialised in the order of their declaration, so the fonts must stay above the
    // metrics that are built from them.
    QFont text = textFont(TextStyle::rowText);
    QFont date = HistoryRowDelegate::dateFont();
    QFont mono = textFont(TextStyle::monoText);
    QFont pill = RefPills::font();
    QFont header = textFont(TextStyle::sectionHeader);
    QFontMetricsF textMetrics{text};
    QFontMetricsF dateMetrics{date};
    QFontMetricsF monoMetrics{mono};
    QFontMetricsF pillMetrics{pill};
    QFontMetricsF headerMetrics{header};
};

// A commit without a stored short id shows the first eight characters of its full id.
QString shortId(const PackedCommit &commit)
{
    const QString shortOID = commit.shortOID();
    return shortOID.isEmpty() ? commit.oid().left(8) : shortOID;
}

// The row record inside `value`, which must outlive the pointer.
const HistoryRowItem *itemOf(const QVariant &value)
{
    // The stored type has to match exactly before the cast. An invalid index or a value of another
    // type gives null, which the callers treat as a row without content.
    return value.metaType() == QMetaType::fromType<HistoryRowItem>()
        ? static_cast<const HistoryRowItem *>(value.constData())
        : nullptr;
}

} // namespace

QFont HistoryRowDelegate::dateFont()
{
    // The system fonts' digits are of one width already, so dates line up. A style hint would not make
    // them so (it only picks the fallback fonts), and it makes a font of its own, which every thread
    // that paints rows loads again besides the one of the same size and weight.
    return textFont(TextStyle::rowDetail);
}

// The boxes are in the coordinates of the rectangle handed to layoutCommitRow(), so a layout holds
// for that rectangle only. Each text is kept both as a string, needed for eliding, and as a
// laid-out line, drawn when it fits.
struct HistoryRowDelegate::CommitRowLayout {
    QRectF graph;
    QRectF avatar;
    QRectF author;
    QRectF date;
    QRectF sha;
    QRectF subject;
    QRectF pills; // the pill row's box: left end and height
    QString authorText;
    QString dateText;
    QString shaText;
    // The texts laid out once, measured here and drawn as laid out.
    QStaticText authorLine;
    QStaticText dateLine;
    QStaticText shaLine;
    // The texts' natural widths.
    double authorWidth = 0;
    double dateWidth = 0;
    double shaWidth = 0;
    // The entries of pillFit.placed refer to this list by index, so the list must not be reordered
    // or filtered after the fit.
    QList<RefPill> pillList;
    RefPillFit pillFit;
};

// Passing edges are added first and so decide the colour of a shared column. With a passing edge
// from column 0 in colour 2 and incoming edges from column 0 in colour 5 and column 1 in colour 3,
// the result is (0, 2), (1, 3).
std::vector<std::pair<qint64, qint64>> HistoryMonthHeader::continuityLanes(const CommitGraphRow *next)
{
    std::vector<std::pair<qint64, qint64>> lanes;
    if (!next)
        return lanes;
    const auto add = [&](const auto &edges) {
        for (const GraphEdge &edge : edges) {
            const bool seen = std::any_of(lanes.cbegin(), lanes.cend(),
                                          [&](const auto &lane) { return lane.first == edge.fromColumn; });
            if (!seen)
                lanes.emplace_back(edge.fromColumn, edge.colorIndex);
        }
    };
    add(next->passingEdges);
    add(next->incomingEdges);
    return lanes;
}

HistoryRowDelegate::HistoryRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

const QSet<QString> &HistoryRowDelegate::effectiveRemoteNames() const
{
    return m_remoteNames.isEmpty() ? RefPills::defaultRemoteNames() : m_remoteNames;
}

double HistoryRowDelegate::pillSpace(double rowWidth, double authorWidth, double dateWidth, double graphWidth)
{
    // 65: the avatar and the fixed gaps of the top line (2 + 4 + 26 + 9 + 6 + 8 + 10).
    const double base = rowWidth > 40 ? rowWidth : 420;
    // For a row 600 wide, an author of 80.4, a date of 60 and a graph of 30, this is 600 - (60 +
    // 81 + 30 + 65) = 364, provided the author's maximum is at least 81. A narrow row can give a
    // negative number.
    return base - (dateWidth + std::min(std::ceil(authorWidth), RowMetrics::history.authorMaxWidth) + graphWidth + 65);
}

QString HistoryRowDelegate::dateLabel(const PackedCommit &commit) const
{
    // The clock is read on each call, so the label of a relative format can differ between two
    // calls for the same commit. Rows painted ahead are checked against a fresh label for this
    // reason.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    return CommitDateLabelCache::shared().label(commit.authorDate(), m_dateFormat, now);
}

// The top line is laid out from both ends: the graph, avatar and author from the left, the date
// from the right. The author is cut to what the date leaves, and the pills get the gap between
// them. The second line hangs below the author's box, with the subject taking the width left
// beside the short id.
HistoryRowDelegate::CommitRowLayout HistoryRowDelegate::layoutCommitRow(const QRectF &rect,
                                                                        const CommitGraphRow &row) const
{
    CommitRowLayout layout;
    const RowMetrics::HistoryRow &sizes = RowMetrics::history;
    const double graphWidth = m_showGraph ? CommitGraphLanes::columnWidth(row.maxColumn) : sizes.hiddenGraphWidth;
    layout.graph = QRectF(rect.left() + sizes.graphLeft, rect.top(), graphWidth, rect.height());
    layout.avatar = QRectF(layout.graph.right() + 4, rect.center().y() - sizes.avatarSide / 2, sizes.avatarSide,
                           sizes.avatarSide);

    const CommitRowFonts &fonts = rowFonts<CommitRowFonts>();
    const QFontMetricsF &authorMetrics = fonts.textMetrics;
    layout.authorText = row.commit.authorName();
    layout.dateText = dateLabel(row.commit);
    layout.authorLine = laidOutLine(layout.authorText, fonts.text);
    layout.dateLine = laidOutLine(layout.dateText, fonts.date);
    const double authorNatural = layout.authorLine.size().width();
    layout.authorWidth = authorNatural;
    layout.dateWidth = layout.dateLine.size().width();
    // Rounding up keeps the box at least as wide as the text, so the fit test in paintCommitRow()
    // does not elide a date over a fraction of a pixel.
    const double dateWidth = std::ceil(layout.dateWidth);
    const double authorLeft = layout.avatar.right() + 9;
    const double lineHeight = authorMetrics.height();
    layout.date = QRectF(rect.right() - RowMetrics::inset - dateWidth, rect.top() + sizes.authorTop, dateWidth, lineHeight);
    // The author gives way to the date before it overlaps it.
    const double authorRoom = std::max(0.0, layout.date.left() - 8 - authorLeft);
    // The smallest of three limits wins. A name 120.3 wide with 90 left before the date gets a box
    // of at most 90 and is elided when painted.
    layout.author = QRectF(authorLeft, rect.top() + sizes.authorTop,
                           std::min({std::ceil(authorNatural), sizes.authorMaxWidth, authorRoom}), lineHeight);

    const QFontMetricsF &shaMetrics = fonts.monoMetrics;
    layout.shaText = shortId(row.commit);
    layout.shaLine = laidOutLine(layout.shaText, fonts.mono);
    layout.shaWidth = layout.shaLine.size().width();
    layout.sha = QRectF(authorLeft, layout.author.bottom() + 2, std::ceil(layout.shaWidth), shaMetrics.height());
    layout.subject = QRectF(layout.sha.right() + 6, layout.sha.top(),
                            std::max(0.0, rect.right() - RowMetrics::inset - layout.sha.right() - 6), layout.sha.height());

    layout.pillList = pills(row);
    const QFontMetricsF &pillMetrics = fonts.pillMetrics;
    const double pillHeight = std::ceil(pillMetrics.height()) + 2;
    // The pills are centred on the author's line and keep 6 from the author and 8 from the date.
    // Where these gaps leave nothing, the width is 0 and not negative.
    layout.pills = QRectF(layout.author.right() + 6, layout.author.center().y() - pillHeight / 2,
                          std::max(0.0, layout.date.left() - 8 - layout.author.right() - 6), pillHeight);
    // Two limits apply, since pillSpace() takes a row of 40 or less for one of 420. In a row 30
    // wide it may report ample space, while the box measured from the real rectangle has none, so
    // the smaller value is used.
    const double available = pillSpace(rect.width(), authorNatural, dateWidth, graphWidth);
    layout.pillFit = RefPills::fit(layout.pillList, std::min(available, layout.pills.width()),
                                   [&](const QString &label) { return pillMetrics.horizontalAdvance(label); });
    return layout;
}

QList<RefPill> HistoryRowDelegate::pills(const CommitGraphRow &row) const
{
    return RefPills::extract(row.commit.decorations(), effectiveRemoteNames());
}

void HistoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ViewColors colors = ViewColors::from(option.palette);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // A view option may come without a widget, and such a row is painted as selected without the
    // focus.
    const bool emphasized = selected && option.widget && option.widget->hasFocus();
    const QVariant value = index.data(itemRole);
    const HistoryRowItem *item = itemOf(value);
    // A row painted ahead is copied pixel for pixel, which only a painter that maps logical pixels
    // to whole device pixels and draws opaquely does.
    if (item && m_ahead && painter->worldTransform().type() == QTransform::TxNone && painter->opacity() == 1.0 &&
        painter->compositionMode() == QPainter::CompositionMode_SourceOver) {
        // The image belongs to the strips that m_ahead keeps alive, so it is used at once and not
        // stored. A null result means that no strip matches, and the row is painted in the usual
        // way.
        if (const QImage *ahead = m_ahead->find(*this, *item, option.rect.size(), colors,
                                                painter->device()->devicePixelRatio(), selected, emphasized)) {
            painter->drawImage(QPointF(option.rect.topLeft()), *ahead);
            return;
        }
    }
    // Painting changes the pen, brush, font and render hints, and the view goes on using the same
    // painter for its other rows.
    painter->save();
    paintItem(*painter, QRectF(option.rect), item, colors, selected, emphasized);
    painter->restore();
}

void HistoryRowDelegate::paintItem(QPainter &painter, const QRectF &rect, const HistoryRowItem *item,
                                   const ViewColors &colors, bool selected, bool emphasized) const
{
    // The whole rectangle is filled first, whatever the item. HistoryRowStrips depends on this, as
    // it paints into an image whose pixels start out uninitialised.
    painter.fillRect(rect, colors.canvas);
    if (selected) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(emphasized ? colors.selection : colors.selectionUnfocused);
        painter.drawRoundedRect(rect.adjusted(5, 1, -5, -1), 6, 6);
    }
    if (!item)
        return;
    // The else branch takes the only other alternative of the variant. With a third kind of row,
    // std::get would throw here until that kind got a branch of its own.
    if (const auto *row = std::get_if<CommitGraphRow>(item))
        paintCommitRow(painter, rect, *row, colors, emphasized);
    else
        paintMonthHeader(painter, rect, std::get<HistoryMonthHeader>(*item), colors);
}

void HistoryRowDelegate::paintCommitRow(QPainter &painter, const QRectF &rect, const CommitGraphRow &row,
                                        const ViewColors &colors, bool emphasized) const
{
    // The layout has to be made from the same rectangle that is painted, as its boxes are not
    // relative to the row.
    const CommitRowLayout layout = layoutCommitRow(rect, row);
    if (m_showGraph)
        CommitGraphLanes::paintRow(painter, layout.graph, row, emphasized, colors);
    AuthorAvatar::paint(painter, layout.avatar, AuthorAvatar::initials(row.commit.authorName()), colors);

    const CommitRowFonts &fonts = rowFonts<CommitRowFonts>();
    // A laid-out text is drawn as it was laid out where it fits, else elided.
    const auto text = [&](const QRectF &box, const QFont &font, const QFontMetricsF &metrics, const QColor &color,
                          const QString &value, const QStaticText &laidOut, Qt::Alignment alignment = Qt::AlignLeft) {
        painter.setFont(font);
        painter.setPen(color);
        if (laidOut.size().width() <= box.width())
            drawTextLine(painter, box, metrics, laidOut, alignment);
        else
            drawTextLine(painter, box, metrics, metrics.elidedText(value, Qt::ElideRight, box.width()), alignment);
    };
    // The boxes of author, date and short id were rounded up from these same laid-out lines, so
    // eliding sets in where a limit has narrowed the box. The subject is measured only here, since
    // its box depends on the remaining width and not on its text.
    text(layout.author, fonts.text, fonts.textMetrics, colors.secondaryText, layout.authorText, layout.authorLine);
    text(layout.date, fonts.date, fonts.dateMetrics, colors.tertiaryText, layout.dateText, layout.dateLine,
         Qt::AlignRight);
    text(layout.sha, fonts.mono, fonts.monoMetrics, colors.tertiaryText, layout.shaText, layout.shaLine);
    const QString subject = row.commit.subject();
    text(layout.subject, fonts.text, fonts.textMetrics, colors.primaryText, subject, laidOutLine(subject, fonts.text));

    const QFontMetricsF &pillMetrics = fonts.pillMetrics;
    const auto measure = [&](const QString &label) { return pillMetrics.horizontalAdvance(label); };
    // Pills are set from left to right in the order of the fit, and x then stands where the
    // ellipsis pill follows, one spacing after the last pill. With no pill placed, the ellipsis
    // starts at the left end.
    double x = layout.pills.left();
    for (const PlacedPill &placed : layout.pillFit.placed) {
        const RefPill &pill = layout.pillList[placed.index];
        const double width = RefPills::pillWidth(pill.label, placed.width, measure);
        RefPills::paint(painter, QRectF(x, layout.pills.top(), width, layout.pills.height()), pill.label,
                        RefPills::colors(pill.kind, colors));
        x += width + RefPills::spacing;
    }
    if (layout.pillFit.overflow) {
        const QString ellipsis(QChar(0x2026));
        // The ellipsis counts for at most 12 and gets 10 of padding: one 9 wide makes a pill of
        // 19, one 15 wide a pill of 22.
        RefPills::paint(painter, QRectF(x, layout.pills.top(), std::min(measure(ellipsis), 12.0) + 10, layout.pills.height()),
                        ellipsis, RefPills::overflowColors(colors));
    }
    // The row's last pixel row, filled: the same pixels as a one-pixel line, without the stroker's
    // cost. Below the row the next row's background would cover it.
    if (!emphasized)
        painter.fillRect(QRectF(layout.avatar.left(), rect.bottom() - 1, rect.right() - layout.avatar.left(), 1),
                         withAlpha(colors.primaryText, 0.08));
}

void HistoryRowDelegate::paintMonthHeader(QPainter &painter, const QRectF &rect, const HistoryMonthHeader &header,
                                          const ViewColors &colors) const
{
    const double graphLeft = RowMetrics::history.graphLeft;
    double laneWidth = 0;
    if (m_showGraph && !header.lanes.empty()) {
        // The lanes come in the order of the edges and not of their columns, so the widest is
        // searched for: columns 3, 0, 1 need the width of column 3.
        qint64 widest = 0;
        for (const auto &lane : header.lanes)
            widest = std::max(widest, lane.first);
        laneWidth = CommitGraphLanes::columnWidth(widest);
        CommitGraphLanes::paintHeaderLanes(painter, QRectF(rect.left() + graphLeft, rect.top(), laneWidth, rect.height()),
                                           header.lanes);
    }
    // Without lanes the title starts 12 after the graph's left edge, and with them 12 after the
    // last lane. In a very narrow table the width stops at 0, so eliding is not asked for a
    // negative one.
    const QRectF label(rect.left() + graphLeft + laneWidth + 12, rect.top(),
                       std::max(0.0, rect.width() - graphLeft - laneWidth - 12 - RowMetrics::inset), rect.height());
    const CommitRowFonts &fonts = rowFonts<CommitRowFonts>();
    painter.setFont(fonts.header);
    painter.setPen(colors.secondaryText);
    drawTextLine(painter, label, fonts.headerMetrics,
                 fonts.headerMetrics.elidedText(header.title.toUpper(), Qt::ElideRight, label.width()));
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(itemRole);
    const HistoryRowItem *item = itemOf(value);
    // A row without an item gets the height of a commit row.
    const bool header = item && std::holds_alternative<HistoryMonthHeader>(*item);
    return {option.rect.width(), header ? RowMetrics::history.hintedHeaderHeight : RowMetrics::history.commitHeight};
}

// Only tooltips over a commit row's pills are answered here. Everything else goes to the base
// class, which also handles the tooltip text a model may supply.
bool HistoryRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const QVariant value = index.data(itemRole);
    const HistoryRowItem *item = itemOf(value);
    const auto *row = item ? std::get_if<CommitGraphRow>(item) : nullptr;
    if (!row || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Every pill tells all the row's ref names, the ellipsis included.
    const CommitRowLayout layout = layoutCommitRow(QRectF(option.rect), *row);
    const QRectF pillRow(layout.pills.left(), layout.pills.top(), layout.pills.width(), layout.pills.height());
    // The box spans the gap from the author to the date and not just the painted pills, so a row
    // without refs has to be ruled out by its empty list.
    if (!layout.pillList.isEmpty() && pillRow.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), RefPills::toolTip(layout.pillList), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QString HistoryRowDelegate::accessibleText(const CommitGraphRow &row) const
{
    // These four parts are listed even when one is empty. The ref names and the graph's
    // description follow only when the row has refs or shows its graph.
    QStringList parts{row.commit.subject(), row.commit.authorName(), dateLabel(row.commit), shortId(row.commit)};
    const QList<RefPill> pills = RefPills::extract(row.commit.decorations(), effectiveRemoteNames());
    if (!pills.isEmpty())
        parts.append(RefPills::toolTip(pills));
    if (m_showGraph)
        parts.append(CommitGraphLanes::accessibleValue(row));
    return parts.join(QStringLiteral(", "));
}

} // namespace brindlemoor
