/*
 * Filters a snapshot of Git hooks into one flat list of rows, holds such a list in a Qt item model
 * and paints it through a delegate. hookListRows fixes the order: sections, an empty state when
 * they have nothing to show, then the sample group. The delegate casts the index's model to
 * HookListModel and reads the row directly, asking the model's roles only for the selection. A
 * row's kind decides its text, flags, height and painting, so a new kind has to be handled in
 * data, flags, paint and sizeHint. Rows of kind hook must carry a hook value, since both the text
 * and the painting dereference it.
 */
#include "Workspaces/HookList.h"

#include "Theme/RowMetrics.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"

#include "Git/GitOutputParsers.h"
#include "Text/FuzzyMatcher.h"

#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace brindlemoor {

namespace {

// Used for the pill alone; the other 10.5 sizes in the painting code are separate literals and do
// not follow it.
constexpr double pillFontPoints = 10.5;

// Keeps the snapshot's order. A blank filter keeps every entry, because hookMatchesFilter accepts
// all of them.
QList<GitHookEntry> matching(const QList<GitHookEntry> &entries, const QString &filterText)
{
    QList<GitHookEntry> kept;
    for (const GitHookEntry &entry : entries) {
        if (hookMatchesFilter(entry, filterText))
            kept.append(entry);
    }
    return kept;
}

// Appends a header and then its hooks, or nothing at all when the list is empty, so a header never
// stands alone. The entries arrive already filtered, which makes the header's count the number of
// matches and not the total.
void addSection(QList<HookListRow> &rows, const QString &title, HookListRow::Tint tint,
                const QList<GitHookEntry> &entries)
{
    if (entries.isEmpty())
        return;
    HookListRow header;
    header.kind = HookListRow::Kind::sectionHeader;
    header.title = title;
    header.tint = tint;
    header.count = entries.size();
    rows.append(header);
    for (const GitHookEntry &entry : entries) {
        // Only the hook is filled in. The kind stays at HookListRow's default, which has to be
        // Kind::hook for the row to be painted and selected as one.
        HookListRow row;
        row.hook = entry;
        rows.append(row);
    }
}

// Shared by the painted row and the accessible text, so both describe a hook in the same words. A
// config names its framework, any other hook its lifecycle.
QString secondLine(const GitHookEntry &entry)
{
    return entry.kind.value == GitHookKind::Case::frameworkConfig ? entry.kind.framework : lifecycleTitle(entry);
}

// A circle with two bars: a hook that would not run.
void paintPauseCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(box);
    painter.setBrush(Qt::white);
    // Every measure is a fraction of the width, vertical ones too, so the box has to be square.
    // The bars span 0.34 to 0.45 and 0.55 to 0.66, leaving 0.34 on either side; in a 12 pixel box
    // each is 1.32 wide and 5.28 high.
    const double w = box.width();
    painter.drawRect(QRectF(box.left() + w * 0.34, box.top() + w * 0.28, w * 0.11, w * 0.44));
    painter.drawRect(QRectF(box.left() + w * 0.55, box.top() + w * 0.28, w * 0.11, w * 0.44));
    painter.restore();
}

void paintKindIcon(QPainter &painter, const GitHookEntry &entry, const QRectF &box, const ViewColors &colors)
{
    switch (entry.kind.value) {
    case GitHookKind::Case::active:
        paintSymbol(painter, Symbol::checkmarkCircleFilled, box, colors.green);
        break;
    case GitHookKind::Case::inactive:
        paintPauseCircle(painter, box, colors.orange);
        break;
    case GitHookKind::Case::sample:
        paintSymbol(painter, Symbol::document, box, colors.secondaryText);
        break;
    case GitHookKind::Case::frameworkConfig:
        // Drawn a quarter pixel smaller on each side, so a 12 pixel box gives an 11.5 pixel
        // symbol.
        paintSymbol(painter, Symbol::sliders, box.adjusted(0.25, 0.25, -0.25, -0.25), colors.purple);
        break;
    }
}

} // namespace

QString lifecycleTitle(const GitHookEntry &entry)
{
    return rawValue(entry.lifecycle);
}

bool hookMatchesFilter(const GitHookEntry &entry, const QString &filterText)
{
    // Trimmed for matching only: a filter of spaces matches everything here, while hookListRows
    // still treats it as a filter.
    const QString query = filterText.trimmed();
    if (query.isEmpty())
        return true;
    if (FuzzyMatcher::score(query, entry.name, entry.summary))
        return true;
    // The lifecycle is tried only after the fuzzy match on name and summary fails. It needs the
    // query as one unbroken substring; lowering both sides with the same locale makes the test
    // ignore case.
    return QLocale().toLower(lifecycleTitle(entry)).contains(QLocale().toLower(query));
}

// Without a snapshot all four lists are empty and the result is the single empty-state row. For
// example, 2 active hooks, 1 config and 9 samples with no filter give 6 rows while the samples are
// collapsed (2 headers, 3 hooks, 1 group) and 15 when expanded.
QList<HookListRow> hookListRows(const std::optional<GitHooksSnapshot> &snapshot, const QString &filterText,
                                bool showSamples)
{
    QList<HookListRow> rows;
    const QList<GitHookEntry> none;
    const QList<GitHookEntry> active = snapshot ? matching(snapshot->activeHooks(), filterText) : none;
    const QList<GitHookEntry> inactive = snapshot ? matching(snapshot->inactiveHooks(), filterText) : none;
    const QList<GitHookEntry> configs = snapshot ? matching(snapshot->frameworkConfigs(), filterText) : none;
    const QList<GitHookEntry> samples = snapshot ? matching(snapshot->sampleHooks(), filterText) : none;
    addSection(rows, QStringLiteral("Active Hooks"), HookListRow::Tint::green, active);
    addSection(rows, QStringLiteral("Inactive (Not Executable)"), HookListRow::Tint::orange, inactive);
    addSection(rows, QStringLiteral("Hook Managers & Configs"), HookListRow::Tint::purple, configs);
    // Samples do not count here, so the empty state can stand directly above the sample group.
    if (active.isEmpty() && inactive.isEmpty() && configs.isEmpty()) {
        HookListRow empty;
        empty.kind = HookListRow::Kind::emptyState;
        // As typed: a filter of spaces is still a filter here.
        empty.title = filterText.isEmpty() ? QStringLiteral("No active Git hooks") : QStringLiteral("No matching hooks");
        if (filterText.isEmpty())
            empty.subtitle = QStringLiteral("Create a hook or activate one of the sample templates below.");
        rows.append(empty);
    }
    if (!samples.isEmpty()) {
        HookListRow group;
        group.kind = HookListRow::Kind::sampleGroup;
        group.title = QStringLiteral("Sample Templates");
        // Counts the matching samples, and is shown even while they are collapsed.
        group.count = samples.size();
        // Any filter text opens the group whatever showSamples says, so that matching samples are
        // not hidden behind a closed triangle.
        group.expanded = showSamples || !filterText.isEmpty();
        rows.append(group);
        if (group.expanded) {
            for (const GitHookEntry &entry : samples) {
                HookListRow row;
                row.hook = entry;
                rows.append(row);
            }
        }
    }
    return rows;
}

// Tries the worktree first and the home directory second, so a repository inside the home
// directory gives a relative path and not one starting with a tilde. A path under neither comes
// back unchanged.
QString hookDisplayPath(const QString &path, const std::optional<QString> &worktreeRoot)
{
    if (worktreeRoot) {
        // The added slash limits the match to whole folder names: with root /w/app, the path
        // /w/app/hooks/x becomes hooks/x, but /w/app2/x is left alone. Cleaning first drops a
        // trailing slash from the root that would otherwise be doubled.
        const QString root = QDir::cleanPath(*worktreeRoot) + QLatin1Char('/');
        if (path.startsWith(root))
            return path.mid(root.size());
    }
    const QString home = QDir::homePath();
    // The slash takes part in the test but is not cut off: with home /home/u, the path /home/u/x
    // becomes ~/x.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString hookFileSize(qint64 bytes)
{
    return GitOutputParsers::formatByteCount(bytes);
}

QColor tintColor(HookListRow::Tint tint, const ViewColors &colors)
{
    switch (tint) {
    case HookListRow::Tint::green:
        return colors.green;
    case HookListRow::Tint::orange:
        return colors.orange;
    case HookListRow::Tint::purple:
        return colors.purple;
    // Leaves the switch to share the fallback below, which also covers a value outside the enum.
    case HookListRow::Tint::secondary:
        break;
    }
    return colors.secondaryText;
}

// Replaces the whole list with a model reset unless the rows are equal. A reset makes attached
// views drop their current item and selection, so a refresh that brings the same rows must avoid
// it.
void HookListModel::setRows(const QList<HookListRow> &rows, const std::optional<QString> &selectedPath)
{
    if (rows == m_rows) {
        if (selectedPath != m_selectedPath) {
            m_selectedPath = selectedPath;
            // The old and the new selected row both change, so the whole range is announced, for
            // SelectedRole only. An empty list has no valid first or last index to send.
            if (!m_rows.isEmpty())
                emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {SelectedRole});
        }
        return;
    }
    beginResetModel();
    // Rows and selected path change together between the begin and end calls, so a view never
    // reads new rows with an old selection.
    m_rows = rows;
    m_selectedPath = selectedPath;
    endResetModel();
}

// Gives -1 for no path or an unknown one, and the first match if a path occurs twice. Headers, the
// empty state and the sample group are skipped because they carry no hook.
int HookListModel::rowOf(const std::optional<QString> &path) const
{
    if (!path)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].hook && m_rows[row].hook->path == *path)
            return row;
    }
    return -1;
}

int HookListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HookListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HookListRow &row = m_rows[index.row()];
    switch (role) {
    case RowRole:
        return QVariant::fromValue(index.row());
    case SelectedRole:
        // An unset m_selectedPath equals no path, and a row without a hook is never selected. This
        // is the path given to setRows, independent of the view's own selection model.
        return row.hook && m_selectedPath == row.hook->path;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The delegate does not draw this text; it spells out what the painting shows by shape and
        // colour. A closed group of 9 samples reads "Sample Templates, 9, collapsed".
        switch (row.kind) {
        case HookListRow::Kind::sectionHeader:
            return row.title + QStringLiteral(", ") + QString::number(row.count);
        case HookListRow::Kind::emptyState:
            return row.subtitle.isEmpty() ? row.title : row.title + QStringLiteral(". ") + row.subtitle;
        case HookListRow::Kind::sampleGroup:
            return row.title + QStringLiteral(", ") + QString::number(row.count) +
                   (row.expanded ? QStringLiteral(", expanded") : QStringLiteral(", collapsed"));
        case HookListRow::Kind::hook:
            return row.hook->name + QStringLiteral(", ") + secondLine(*row.hook) +
                   (row.hook->isTrackedInRepo ? QStringLiteral(", in repository") : QString()) + QStringLiteral(", ") +
                   hookFileSize(row.hook->fileSize);
        }
        break;
    case Qt::ToolTipRole:
        // The full path, not the shortened form from hookDisplayPath.
        return row.hook ? QVariant(row.hook->path) : QVariant();
    default:
        break;
    }
    return {};
}

Qt::ItemFlags HookListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    switch (m_rows[index.row()].kind) {
    case HookListRow::Kind::hook:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case HookListRow::Kind::sampleGroup:
        // Enabled without being selectable: the group can become the current item and take the
        // focus ring, but does not join the selection.
        return Qt::ItemIsEnabled;
    case HookListRow::Kind::sectionHeader:
    case HookListRow::Kind::emptyState:
        break;
    }
    // Headers and the empty state are passed over by the arrow keys.
    return Qt::NoItemFlags;
}

namespace {

void paintSectionHeader(QPainter *painter, const HookListRow &row, const QRect &rect, const ViewColors &colors)
{
    const QRect inner = rect.adjusted(12, 8, -12, -3);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tintColor(row.tint, colors));
    // QRect's integer centre lies half a pixel above the true middle for an odd height. With a
    // height of 13 from 0 it is 6, so the 6 pixel dot runs from 3.5 to 9.5, around the real middle
    // of 6.5.
    painter->drawEllipse(QRectF(inner.left(), inner.center().y() - 2.5, 6, 6));
    QFont title = viewFont(10.5, QFont::DemiBold);
    painter->setFont(title);
    painter->setPen(colors.secondaryText);
    const QString count = QString::number(row.count);
    const QFont countFont = monospacedFont(10, QFont::Medium);
    // The count is measured before the title is drawn, because the title gives way: it is elided 6
    // pixels short of the count, which stays whole.
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    const QRect titleRect = inner.adjusted(12, 0, -countWidth - 6, 0);
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(title).elidedText(row.title.toUpper(), Qt::ElideRight, titleRect.width()));
    painter->setFont(countFont);
    painter->setPen(colors.tertiaryText);
    painter->drawText(inner, Qt::AlignVCenter | Qt::AlignRight, count);
}

void paintEmptyState(QPainter *painter, const HookListRow &row, const QRect &rect, const ViewColors &colors)
{
    const QRect inner = rect.adjusted(16, 28, -16, -28);
    painter->setFont(viewFont(12.5, QFont::Medium));
    painter->setPen(colors.secondaryText);
    // The title takes one elided line; the subtitle wraps in whatever height is left, starting 8
    // pixels below it.
    const int titleHeight = QFontMetrics(painter->font()).height();
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), titleHeight), Qt::AlignCenter,
                      QFontMetrics(painter->font()).elidedText(row.title, Qt::ElideRight, inner.width()));
    if (!row.subtitle.isEmpty()) {
        painter->setFont(viewFont(11));
        painter->setPen(colors.tertiaryText);
        painter->drawText(QRect(inner.left(), inner.top() + titleHeight + 8, inner.width(),
                                inner.height() - titleHeight - 8),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, row.subtitle);
    }
}

// The group's disclosure triangle, its title and its count.
void paintSampleGroup(QPainter *painter, const HookListRow &row, const QRect &rect, const ViewColors &colors,
                      bool focused)
{
    // The inset is at the top only, which sets the group apart from the rows above it.
    const QRect inner = rect.adjusted(10, 10, -10, 0);
    if (focused) {
        painter->setPen(QPen(colors.accent, 1));
        painter->setBrush(Qt::NoBrush);
        // Moving in by half a pixel puts the 1 pixel pen on pixel centres, which keeps the ring's
        // straight edges sharp.
        painter->drawRoundedRect(QRectF(inner).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    // The disclosure triangle, pointing down while open.
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.secondaryText);
    const QPointF c(inner.left() + 7, inner.center().y() + 0.5);
    QPainterPath triangle;
    // Both shapes are the same triangle with x and y swapped, 7 pixels along the base and 4.5 to
    // the tip, so toggling does not change its size.
    if (row.expanded) {
        triangle.moveTo(c + QPointF(-3.5, -2));
        triangle.lineTo(c + QPointF(3.5, -2));
        triangle.lineTo(c + QPointF(0, 2.5));
    } else {
        triangle.moveTo(c + QPointF(-2, -3.5));
        triangle.lineTo(c + QPointF(2.5, 0));
        triangle.lineTo(c + QPointF(-2, 3.5));
    }
    triangle.closeSubpath();
    painter->drawPath(triangle);
    const QFont title = viewFont(11, QFont::DemiBold);
    painter->setFont(title);
    painter->setPen(colors.secondaryText);
    // Measured so that the count can follow the title directly, 6 pixels after it, and not sit at
    // the right edge as in a section header.
    const int titleWidth = QFontMetrics(title).horizontalAdvance(row.title);
    const QRect titleRect = inner.adjusted(18, 0, 0, 0);
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, row.title);
    painter->setFont(monospacedFont(10, QFont::Medium));
    painter->setPen(colors.tertiaryText);
    painter->drawText(titleRect.adjusted(titleWidth + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::number(row.count));
}

// The kind's icon, the name (with an arrow for a link), the size, and the second line.
void paintHookRow(QPainter *painter, const QModelIndex &index, const HookListRow &row, const QRect &rect,
                  const ViewColors &colors, bool focused)
{
    const GitHookEntry &entry = *row.hook;
    const QRectF back = QRectF(rect).adjusted(5, 1, -5, -1);
    // The highlight follows the model's selected path and not the view's selection state, so it
    // can differ from the focused row, whose ring is drawn separately.
    if (index.data(HookListModel::SelectedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.selection);
        painter->drawRoundedRect(back, 6, 6);
    }
    if (focused) {
        painter->setPen(QPen(colors.accent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(back.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const QRectF inner = back.adjusted(10, 6, -10, -6);
    paintKindIcon(*painter, entry, QRectF(inner.left() + 2, inner.center().y() - 6, 12, 12), colors);
    const QString size = hookFileSize(entry.fileSize);
    const QFont sizeFont = monospacedFont(10.5);
    const double sizeWidth = QFontMetricsF(sizeFont).horizontalAdvance(size);
    painter->setFont(sizeFont);
    painter->setPen(colors.tertiaryText);
    painter->drawText(inner, Qt::AlignVCenter | Qt::AlignRight, size);

    // A 16 pixel icon column, with the 12 pixel icon 2 in from its left, and then a gap of 8.
    const double left = inner.left() + 16 + 8;
    // The name and second line get what the size leaves over. In a row 300 wide starting at 0,
    // inner runs from 15 to 285 and left is 39; a size 40 wide then leaves 285 - 40 - 8 - 39 =
    // 198.
    const double textWidth = inner.right() - sizeWidth - 8 - left;
    const QFont nameFont = monospacedFont(12.5);
    const QFontMetricsF nameMetrics(nameFont);
    // Room for the arrow is taken off before eliding, so a long name shortens instead of pushing
    // it away. The arrow's box ends 17 pixels after the name, at most 3 past the text column and
    // still inside the gap of 8 before the size.
    const double linkWidth = entry.isSymlink ? 14 : 0;
    // Cut in the middle, so that both the start and the end of a long name stay readable.
    const QString name = nameMetrics.elidedText(entry.name, Qt::ElideMiddle, textWidth - linkWidth);
    const QRectF nameRect(left, inner.top(), textWidth, nameMetrics.height());
    painter->setFont(nameFont);
    painter->setPen(colors.primaryText);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (entry.isSymlink) {
        painter->setFont(viewFont(9.5));
        painter->setPen(colors.secondaryText);
        painter->drawText(QRectF(left + nameMetrics.horizontalAdvance(name) + 5, nameRect.top(), 12,
                                 nameRect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u21AA"));
    }
    const QFont lineFont = viewFont(10.5);
    const QFontMetricsF lineMetrics(lineFont);
    // The name hangs from the top and this line stands on the bottom, so a change in row height
    // alters only the space between them.
    const QRectF lineRect(left, inner.bottom() - lineMetrics.height(), textWidth, lineMetrics.height());
    const QString group = lineMetrics.elidedText(secondLine(entry), Qt::ElideRight, textWidth);
    painter->setFont(lineFont);
    painter->setPen(colors.secondaryText);
    painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter, group);
    // The marker is placed after the elided text, so it sits close to a short line. Framework
    // configs go without it.
    if (entry.isTrackedInRepo && entry.kind.value != GitHookKind::Case::frameworkConfig) {
        painter->setFont(viewFont(10, QFont::Medium));
        painter->setPen(colors.accent);
        painter->drawText(lineRect.adjusted(lineMetrics.horizontalAdvance(group) + 6, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u00B7 Repo"));
    }
}

} // namespace

void HookListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The index has to come straight from a HookListModel; behind a proxy model the cast fails and
    // nothing is drawn.
    const auto *model = qobject_cast<const HookListModel *>(index.model());
    if (!model)
        return;
    const HookListRow &row = model->rows()[index.row()];
    const ViewColors colors = ViewColors::from(option.palette);
    const QRect rect = option.rect;
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    // The helpers change pen, brush and font without putting them back; this pair keeps those
    // changes from reaching the next item. The base class's paint is not called, so background,
    // selection and focus are drawn by the helpers alone.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (row.kind) {
    case HookListRow::Kind::sectionHeader:
        paintSectionHeader(painter, row, rect, colors);
        break;
    case HookListRow::Kind::emptyState:
        paintEmptyState(painter, row, rect, colors);
        break;
    case HookListRow::Kind::sampleGroup:
        paintSampleGroup(painter, row, rect, colors, focused);
        break;
    case HookListRow::Kind::hook:
        paintHookRow(painter, index, row, rect, colors, focused);
        break;
    }
    painter->restore();
}

// Height depends on the kind alone, not on the text or the width. The painters use fixed insets
// inside these heights, so the two have to be changed together; the empty state, for one, takes 56
// pixels for its top and bottom margins.
QSize HookListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const HookListModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    switch (model->rows()[index.row()].kind) {
    case HookListRow::Kind::sectionHeader:
        // A width of 0 asks for no room sideways, so long names are elided to the row's width and
        // do not widen the list.
        return {0, RowMetrics::hooks.sectionHeaderHeight};
    case HookListRow::Kind::emptyState:
        return {0, RowMetrics::hooks.emptyStateHeight};
    case HookListRow::Kind::sampleGroup:
        return {0, RowMetrics::hooks.sampleGroupHeight};
    case HookListRow::Kind::hook:
        break;
    }
    return {0, RowMetrics::hooks.hookHeight};
}

// Builds a fresh style on each call, so a caller can adjust its copy without affecting other
// pills. Text too long for the pill is cut at the end, unlike hook names, which are cut in the
// middle.
PillStyle hookPillStyle()
{
    PillStyle style;
    style.font = viewFont(pillFontPoints, QFont::DemiBold);
    style.horizontalPadding = 7.5;
    style.verticalPadding = 2;
    style.fillOpacity = 0.16;
    style.elide = Qt::ElideRight;
    style.wholePixels = true;
    return style;
}

} // namespace brindlemoor
