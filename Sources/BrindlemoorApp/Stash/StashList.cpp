/*
 * Holds the stash rows with their selection and draws each row. The model identifies a stash by
 * its `oid`, both when it decides between a reset and single updates and when it tests the
 * selection. The delegate gets everything through the model's roles: the whole stash from
 * `stashRole`, the highlight from `selectedRole`. Its `sizeHint` reserves one or two message
 * lines, and `paint` then lays out the pill, age, branch and message inside that height.
 */
#include "Stash/StashList.h"

#include "Theme/RowMetrics.h"
#include "Theme/TextStyles.h"
#include "Theme/ViewTheme.h"

#include "History/CommitDateLabels.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace brindlemoor {

// The selection is not touched here, so `m_selected` may keep ids that no longer have a row; they
// have no effect until such a stash is listed again.
void StashListModel::setStashes(const QList<StashInfo> &stashes)
{
    // Order counts as well: A, B becoming B, A is a reset. The size test comes first because this
    // form of `std::equal` would read past the end of a shorter `m_stashes`.
    const bool sameRows = stashes.size() == m_stashes.size() &&
                          std::equal(stashes.cbegin(), stashes.cend(), m_stashes.cbegin(),
                                     [](const StashInfo &a, const StashInfo &b) { return a.oid == b.oid; });
    if (!sameRows) {
        beginResetModel();
        m_stashes = stashes;
        endResetModel();
        return;
    }
    for (int row = 0; row < m_stashes.size(); ++row) {
        // The id alone does not prove a row unchanged, so the whole stash is compared, and only
        // rows that differ are stored and announced.
        if (!(m_stashes[row] == stashes[row])) {
            m_stashes[row] = stashes[row];
            emit dataChanged(index(row), index(row));
        }
    }
}

void StashListModel::setSelected(const QSet<QString> &oids)
{
    if (oids == m_selected)
        return;
    // The ids in exactly one of the two sets: going from {a, b} to {b, c} gives {a, c}, and b is
    // not repainted.
    const QSet<QString> changed = (oids - m_selected) + (m_selected - oids);
    // Stored before the signals go out, because a view may ask for `selectedRole` while it handles
    // `dataChanged`.
    m_selected = oids;
    for (int row = 0; row < m_stashes.size(); ++row) {
        if (changed.contains(m_stashes[row].oid))
            emit dataChanged(index(row), index(row), {selectedRole});
    }
}

// A linear search that gives -1 for an unlisted id, so callers must check before using the row.
int StashListModel::rowOf(const QString &oid) const
{
    for (int row = 0; row < m_stashes.size(); ++row) {
        if (m_stashes[row].oid == oid)
            return row;
    }
    return -1;
}

int StashListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_stashes.size());
}

QVariant StashListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_stashes.size())
        return {};
    const StashInfo &stash = m_stashes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return stash.refName;
    case Qt::AccessibleTextRole: {
        // Read out as, for example, "stash@{0}, on main, fix parser, selected"; the branch and the
        // selected part drop out when they do not apply.
        const std::optional<QString> branch = stash.parsedBranchName();
        return stash.refName + (branch ? QStringLiteral(", on ") + *branch : QString()) + QStringLiteral(", ") +
               stash.displayMessage() + (m_selected.contains(stash.oid) ? QStringLiteral(", selected") : QString());
    }
    case Qt::ToolTipRole:
        return stash.message;
    case stashRole:
        return QVariant::fromValue(stash);
    case selectedRole:
        return m_selected.contains(stash.oid);
    default:
        return {};
    }
}

QString StashRowDelegate::ageText(const QDateTime &date, const QDateTime &now)
{
    return abbreviatedRelativeDateLabel(date, now);
}

int StashRowDelegate::messageLines(const QString &message, double width)
{
    // Only the unwrapped width decides, and the answer stops at 2: at a width of 200, a message
    // 450 wide still gets two lines and `paintStashMessage` elides the remainder.
    return QFontMetricsF(textFont(TextStyle::rowText)).horizontalAdvance(message) > width ? 2 : 1;
}

QSize StashRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const RowMetrics::StashRow &sizes = RowMetrics::stash;
    // The viewport's width is preferred and the option's rect is the fallback when no view is
    // known. The line count depends on it, so a row's height can change when the list is resized.
    const double width = (view ? view->viewport()->width() : option.rect.width()) - 2 * sizes.horizontalPadding;
    const StashInfo stash = index.data(StashListModel::stashRole).value<StashInfo>();
    const double line = QFontMetricsF(textFont(TextStyle::rowText)).lineSpacing();
    const int lines = messageLines(stash.displayMessage(), width);
    // Rounded up so that a fractional line height is not cut off: paddings of 7, a header of 18, a
    // gap of 4 and one line of 15.5 make 51.5, thus 52.
    return {option.rect.width(),
            static_cast<int>(std::ceil(2 * sizes.verticalPadding + sizes.headerHeight + sizes.lineGap + lines * line))};
}

namespace {

// The message, at most two lines, the second elided.
void paintStashMessage(QPainter *painter, const QString &text, const QRectF &message, const QColor &color)
{
    const QFont font = textFont(TextStyle::rowText);
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    painter->setPen(color);
    // The layout serves only to find where the first line breaks; the drawing is done with
    // `drawText`.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(message.width());
    const int firstEnd = first.textStart() + first.textLength();
    layout.endLayout();
    if (firstEnd >= text.size()) {
        painter->drawText(message, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    } else {
        // If the first line takes 25 of 40 characters, the other 15 are elided as one string.
        // Trimming removes the space at the break, which would otherwise indent the second line.
        const QString rest = metrics.elidedText(text.mid(firstEnd).trimmed(), Qt::ElideRight, message.width());
        painter->drawText(QRectF(message.left(), message.top(), message.width(), metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text.left(firstEnd).trimmed());
        painter->drawText(QRectF(message.left(), message.top() + metrics.lineSpacing(), message.width(),
                                 metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, rest);
    }
}

} // namespace

void StashRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const StashInfo stash = index.data(StashListModel::stashRole).value<StashInfo>();
    const bool selected = index.data(StashListModel::selectedRole).toBool();
    const ViewColors colors = ViewColors::from(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset keeps the highlights of neighbouring rows two pixels apart.
    const QRectF row = QRectF(option.rect).adjusted(5, 1, -5, -1);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.selection);
        painter->drawRoundedRect(row, 6, 6);
    } else {
        painter->setPen(QPen(withAlpha(colors.secondaryText, 0.18), 0.5));
        // The line starts 10 in, level with the left edge of the content below.
        painter->drawLine(QPointF(row.left() + 10, row.bottom()), QPointF(row.right(), row.bottom()));
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(withAlpha(colors.accent, 0.6), 1));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel inward puts the one pixel pen on pixel centres, so the focus ring stays
        // sharp and inside the row.
        painter->drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    // These insets are literal while `sizeHint` counts the paddings of `RowMetrics::stash`, so
    // change them together.
    const QRectF content = row.adjusted(10, 6, -10, -6);
    const QRectF header(content.left(), content.top(), content.width(), RowMetrics::stash.headerHeight);

    // The reference pill.
    const QFont refFont = monospacedFont(11, QFont::Bold);
    // The text is centred, so the extra 12 gives 6 on each side.
    const double refWidth = QFontMetricsF(refFont).horizontalAdvance(stash.refName) + 12;
    const QRectF pill(header.left(), header.top() + 1, refWidth, header.height() - 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(selected ? colors.primaryText : colors.accent, 0.14));
    painter->drawRoundedRect(pill, 4.5, 4.5);
    painter->setFont(refFont);
    painter->setPen(selected ? colors.primaryText : colors.accent);
    painter->drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, stash.refName);

    // The age at the trailing end; the branch takes what is left between.
    const QFont ageFont = viewFont(10.5);
    // Worked out at each paint, so the age moves on only when the row is repainted.
    const QString age = ageText(stash.date, QDateTime::currentDateTimeUtc());
    const double ageWidth = QFontMetricsF(ageFont).horizontalAdvance(age);
    painter->setFont(ageFont);
    painter->setPen(colors.tertiaryText);
    painter->drawText(QRectF(header.right() - ageWidth, header.top(), ageWidth, header.height()),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, age);
    if (const std::optional<QString> branch = stash.parsedBranchName()) {
        const QFont branchFont = viewFont(10.5, QFont::Medium);
        // Text width left after 6 beside the pill, 4 before the age and 11 of capsule padding.
        // With the header ending at 300, an age 30 wide and the pill ending at 90, that is 159;
        // the capsule then spans at most 96 to 266. At 20 or less the branch is left out.
        const double room = header.right() - ageWidth - 4 - (pill.right() + 6) - 11;
        if (room > 20) {
            const QString shown = QFontMetricsF(branchFont).elidedText(*branch, Qt::ElideMiddle, room);
            const double width = QFontMetricsF(branchFont).horizontalAdvance(shown) + 11;
            const QRectF capsule(pill.right() + 6, header.top() + 1, width, header.height() - 2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(colors.primaryText, selected ? 0.10 : 0.065));
            painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter->setPen(colors.secondaryText);
            painter->setFont(branchFont);
            painter->drawText(capsule.adjusted(5.5, 0, -5.5, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }

    // Starts `lineGap` below the header, the same gap that `sizeHint` adds.
    paintStashMessage(painter, stash.displayMessage(),
                      QRectF(content.left(), header.bottom() + RowMetrics::stash.lineGap, content.width(),
                             content.bottom() - header.bottom() - RowMetrics::stash.lineGap),
                      colors.primaryText);
    painter->restore();
}

} // namespace brindlemoor
