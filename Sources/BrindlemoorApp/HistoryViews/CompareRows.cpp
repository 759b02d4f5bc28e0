/*
 * Turns a comparison of two refs into list rows and paints them. The commit model flattens both
 * sides into one run of header, note and commit rows, while the file model keeps the file list as
 * given. Delegates read each record back through the models' custom roles, so the data needed for
 * a row's look and height comes through its index. In both delegates sizeHint and paint must judge
 * the row by the same test, or the painted text will not fit the height the view reserved.
 */
#include "HistoryViews/CompareRows.h"

#include "HistoryViews/CommitDateText.h"
#include "Theme/RowMetrics.h"

#include <QPainter>
#include <QPainterPath>

namespace brindlemoor {

namespace {

// One text in a box, elided to it, in a font and colour; returns the width it took.
double drawRowText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight)
{
    painter.setFont(font);
    painter.setPen(color);
    // Elided first, so that the returned width is that of the text as drawn, not of the full
    // string.
    const QString shown = QFontMetricsF(font).elidedText(text, elide, box.width());
    painter.drawText(box, alignment | Qt::TextSingleLine, shown);
    return QFontMetricsF(font).horizontalAdvance(shown);
}

double rowTextWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A circle with an arrow through it, pointing right or left.
void drawArrowCircle(QPainter &painter, const QRectF &box, bool right, const QColor &color)
{
    // Saved and restored here because the caller goes on to draw the header's text with the same
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The pen is 1.3 wide and spreads 0.65 to each side of the outline, so one unit of inset keeps
    // the stroke inside the box.
    const QRectF circle = box.adjusted(1, 1, -1, -1);
    painter.drawEllipse(circle);
    // For a 13 unit box the circle is 11 wide, the inset 2.97, the shaft 5.06 and the arrow head
    // about 2.1 long.
    const double inset = circle.width() * 0.27;
    const double y = circle.center().y();
    const double from = right ? circle.left() + inset : circle.right() - inset;
    const double to = right ? circle.right() - inset : circle.left() + inset;
    // Signed: negative for an arrow to the left, so `to - head` lies behind the tip in both
    // directions. The vertical offsets take the absolute value.
    const double head = (to - from) * 0.42;
    painter.drawLine(QPointF(from, y), QPointF(to, y));
    QPainterPath tip;
    tip.moveTo(to - head, y - std::abs(head));
    tip.lineTo(to, y);
    tip.lineTo(to - head, y + std::abs(head));
    painter.drawPath(tip);
    painter.restore();
}

} // namespace

namespace CompareFileRows {

// Compares the whole string, so just the bare letters have a hue of their own. "M", an empty
// status or a letter with a score such as "R100" all give orange.
StatusHue statusHue(const QString &status)
{
    if (status == QLatin1String("A"))
        return StatusHue::green;
    if (status == QLatin1String("D"))
        return StatusHue::red;
    if (status == QLatin1String("R") || status == QLatin1String("C"))
        return StatusHue::blue;
    return StatusHue::orange;
}

QString accessibilityLabel(const CommitFileStat &file)
{
    return file.statusLabel() + QLatin1Char(' ') + file.path + QStringLiteral(", ") + QString::number(file.additions) +
           QStringLiteral(" additions, ") + QString::number(file.deletions) + QStringLiteral(" deletions");
}

QString fromLine(const CommitFileStat &file)
{
    // The empty result also serves as the test for a one-line row: the file delegate asks it in
    // paint and in sizeHint, which keeps layout and height in step.
    if (!file.oldPath || *file.oldPath == file.path)
        return {};
    return QStringLiteral("from ") + *file.oldPath;
}

} // namespace CompareFileRows

// Rebuilds all rows inside one model reset, so a view drops its old indexes and does not see a
// half-filled list. With two commits only in the head and none only in the base the rows are
// header, commit, commit, header, note: five in all.
void CompareCommitListModel::setComparison(const RefComparison &comparison)
{
    beginResetModel();
    m_rows.clear();
    const auto side = [this](const QString &title, const QString &ref, const QList<CompareCommit> &commits, bool head) {
        m_rows.append({RowKind::header, title + ref, {}, head});
        if (commits.isEmpty())
            m_rows.append({RowKind::note, QStringLiteral("No commits only in ") + ref + QLatin1Char('.'), {}, head});
        for (const CompareCommit &commit : commits)
            m_rows.append({RowKind::commit, {}, commit, head});
    };
    side(QStringLiteral("Only in B · "), comparison.head, comparison.commitsOnlyInHead, true);
    side(QStringLiteral("Only in A · "), comparison.base, comparison.commitsOnlyInBase, false);
    endResetModel();
}

int CompareCommitListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CompareCommitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (row.kind != RowKind::commit)
            return row.text;
        // The row's texts read as one.
        return QStringList{row.commit.shortOID, row.commit.subject, row.commit.authorName,
                           CommitDateText::string(row.commit.authorDate, CommitDateFormatOption::usShort)}
            .join(QStringLiteral(", "));
    case kindRole:
        return int(row.kind);
    case commitRole:
        // Header and note rows answer with a default-constructed commit here, so ask for kindRole
        // first, as the delegate does.
        return QVariant::fromValue(row.commit);
    case headSideRole:
        return row.headSide;
    default:
        return {};
    }
}

// Leaves out the selectable flag that the base class would set; an enabled row can still become
// the current one.
Qt::ItemFlags CompareCommitListModel::flags(const QModelIndex &index) const
{
    // Focusable for the keyboard, never selected.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void CompareFileListModel::setFiles(const QList<CommitFileStat> &files)
{
    // A reset makes a view forget its selection and current row, so an unchanged list is left
    // alone.
    if (files == m_files)
        return;
    beginResetModel();
    m_files = files;
    endResetModel();
}

// Gives the first row with exactly this path, or -1 when there is none; callers must check before
// making an index of it.
int CompareFileListModel::rowOf(const QString &path) const
{
    for (qsizetype row = 0; row < m_files.size(); ++row)
        if (m_files[row].path == path)
            return int(row);
    return -1;
}

int CompareFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant CompareFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const CommitFileStat &file = m_files[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The display text is the spoken sentence, since the delegate paints from fileRole and
        // does not draw this text.
        return CompareFileRows::accessibilityLabel(file);
    case Qt::ToolTipRole:
        return file.path;
    case fileRole:
        return QVariant::fromValue(file);
    default:
        return {};
    }
}

void CompareCommitRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const ViewColors colors = ViewColors::from(option.palette);
    // Undoes the int conversion that data() makes for kindRole. A missing value would read as 0,
    // which is the header kind.
    const auto kind = CompareCommitListModel::RowKind(index.data(CompareCommitListModel::kindRole).toInt());
    painter->save();
    const QRectF row = QRectF(option.rect).adjusted(10, 1, -10, -1);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(withAlpha(colors.accent, 0.6), 1));
        painter->setBrush(Qt::NoBrush);
        // The ring reaches 4.5 units into the 10 unit side margin, so it surrounds the texts
        // without touching them. The halves put the one unit line on the middle of a pixel.
        painter->drawRoundedRect(row.adjusted(-4.5, 0.5, 4.5, -0.5), 5, 5);
    }
    switch (kind) {
    case CompareCommitListModel::RowKind::header: {
        const QRectF icon(row.left(), row.center().y() - 6.5, 13, 13);
        drawArrowCircle(*painter, icon, index.data(CompareCommitListModel::headSideRole).toBool(), colors.secondaryText);
        // The text starts 19 units in: 13 for the icon and a gap of 6.
        drawRowText(*painter, row.adjusted(19, 0, 0, 0), index.data().toString(), viewFont(11, QFont::DemiBold),
                 colors.secondaryText);
        break;
    }
    case CompareCommitListModel::RowKind::note:
        drawRowText(*painter, row, index.data().toString(), viewFont(12), colors.tertiaryText);
        break;
    case CompareCommitListModel::RowKind::commit: {
        // The columns are fixed from both ends and the subject gets what is left. In a row 600
        // wide with an author of 80, the id has 0 to 70, the date 510 to 600, the author 420 to
        // 500 and the subject 80 to 410.
        const CompareCommit commit = index.data(CompareCommitListModel::commitRole).value<CompareCommit>();
        drawRowText(*painter, QRectF(row.left(), row.top(), 70, row.height()), commit.shortOID, monospacedFont(11),
                 colors.accent);
        const QString date = CommitDateText::string(commit.authorDate, CommitDateFormatOption::usShort);
        const QRectF dateBox(row.right() - 90, row.top(), 90, row.height());
        drawRowText(*painter, dateBox, date, viewFont(11), colors.tertiaryText, Qt::AlignRight | Qt::AlignVCenter);
        const QFont authorFont = viewFont(11);
        // At most a quarter of the row, so that a long name is elided before it crowds out the
        // subject.
        const double authorWidth = std::min(rowTextWidth(commit.authorName, authorFont), row.width() * 0.25);
        const QRectF authorBox(dateBox.left() - 10 - authorWidth, row.top(), authorWidth, row.height());
        drawRowText(*painter, authorBox, commit.authorName, authorFont, colors.secondaryText,
                 Qt::AlignRight | Qt::AlignVCenter);
        const double subjectLeft = row.left() + 80;
        // In a narrow row the author can reach back past the subject's start; the width then stops
        // at 0 and does not turn negative.
        drawRowText(*painter, QRectF(subjectLeft, row.top(), std::max(0.0, authorBox.left() - 10 - subjectLeft), row.height()),
                 commit.subject, viewFont(12.5), colors.primaryText);
        break;
    }
    }
    painter->restore();
}

QSize CompareCommitRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Notes share the height of commits; headers alone have their own.
    const auto kind = CompareCommitListModel::RowKind(index.data(CompareCommitListModel::kindRole).toInt());
    const bool header = kind == CompareCommitListModel::RowKind::header;
    return {option.rect.width(), header ? RowMetrics::compare.headerHeight : RowMetrics::compare.commitHeight};
}

void CompareFileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CommitFileStat file = index.data(CompareFileListModel::fileRole).value<CommitFileStat>();
    const ViewColors colors = ViewColors::from(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(6, 1, -6, -1);
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(option.state.testFlag(QStyle::State_Active) ? colors.selection : colors.selectionUnfocused);
        painter->drawRoundedRect(row, 5, 5);
    }
    // Drawn after the selection fill, which would otherwise cover the ring.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(withAlpha(colors.accent, 0.6), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    const QRectF content = row.adjusted(6, 3, -6, -3);
    drawRowText(*painter, QRectF(content.left(), content.top(), 14, content.height()), file.status,
             monospacedFont(10.5, QFont::Bold), statusText(CompareFileRows::statusHue(file.status), colors), Qt::AlignCenter);

    // The counts sit at the trailing end; the paths take what is left.
    double right = content.right();
    // Places texts from the right edge inwards: each call moves `right` left by the text's width
    // and a gap of 6. The first call therefore ends up rightmost, which is why deletions are drawn
    // before additions to read "+3 −1".
    const auto trailing = [&](const QString &text, const QColor &color, const QFont &font) {
        const double width = rowTextWidth(text, font);
        drawRowText(*painter, QRectF(right - width, content.top(), width, content.height()), text, font, color,
                 Qt::AlignRight | Qt::AlignVCenter);
        right -= width + 6;
    };
    if (file.isBinary) {
        trailing(QStringLiteral("binary"), colors.secondaryText, viewFont(10.5));
    } else {
        trailing(QStringLiteral("−") + QString::number(file.deletions), colors.red, monospacedFont(11));
        trailing(QStringLiteral("+") + QString::number(file.additions), colors.green, monospacedFont(11));
    }
    const double left = content.left() + 22;
    // With `right` at 300, a deletion count 14 wide and an addition count 21 wide leave it at 253,
    // so the paths end at 249.
    const QRectF paths(left, content.top(), std::max(0.0, right - 4 - left), content.height());
    const QString from = CompareFileRows::fromLine(file);
    if (from.isEmpty()) {
        // Eliding in the middle keeps both the leading folders and the file name readable.
        drawRowText(*painter, paths, file.path, monospacedFont(12), colors.primaryText, Qt::AlignLeft | Qt::AlignVCenter,
                 Qt::ElideMiddle);
    } else {
        const double half = paths.height() / 2;
        // The path's box is one unit taller than half, as its font is larger than that of the line
        // below.
        drawRowText(*painter, QRectF(paths.left(), paths.top(), paths.width(), half + 1), file.path, monospacedFont(12),
                 colors.primaryText, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
        drawRowText(*painter, QRectF(paths.left(), paths.top() + half, paths.width(), half), from, monospacedFont(10.5),
                 colors.tertiaryText, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    }
    painter->restore();
}

QSize CompareFileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CommitFileStat file = index.data(CompareFileListModel::fileRole).value<CommitFileStat>();
    // Same test as in paint, so the taller row is given exactly when two lines are drawn.
    const bool renamed = !CompareFileRows::fromLine(file).isEmpty();
    return {option.rect.width(), renamed ? RowMetrics::compare.renamedFileHeight : RowMetrics::compare.fileHeight};
}

} // namespace brindlemoor
