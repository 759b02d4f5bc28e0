/*
 * Turns a pull request into a painted list row and feeds such rows to a Qt item view. The model
 * holds the rows plus an optional load-more row at the end, and compares ids on new content to
 * choose between a full reset and small row changes. The delegate fetches a row from the model by
 * index and has it measure or paint itself against the moment the model stores. Measuring and
 * painting share the same width helpers and repeat the same gaps, so they have to change together,
 * or text is laid out for one size and drawn in another.
 */
#include "Hosting/PullRequestRow.h"

#include "Hosting/PullRequestBadges.h"
#include "Theme/RowMetrics.h"
#include "Theme/TextStyles.h"
#include "Theme/ViewTheme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brindlemoor {

namespace {

const QString pullRequestDraftText = QStringLiteral("DRAFT");


QString pullRequestBranchText(const PullRequestItem &pr)
{
    return pr.sourceBranch + QStringLiteral(" → ") + pr.targetBranch;
}

// Expects a count without a sign and leaves the direction to `past`: 1 and "minute" give "1 minute
// ago" or "in 1 minute", and 5 gives "5 minutes ago".
QString relativeAmount(qint64 count, const char *unit, bool past)
{
    const QString amount = QString::number(count) + QLatin1Char(' ') + QLatin1String(unit) +
                           (count == 1 ? QString() : QStringLiteral("s"));
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace

QString namedRelativeDate(const QDateTime &date, const QDateTime &now)
{
    // secsTo() counts from the date to now, so a date gone by is positive and one still ahead is
    // negative. It gives 0 for an invalid date, which therefore reads "now".
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 elapsed = past ? seconds : -seconds;
    if (elapsed < 1)
        return QStringLiteral("now");
    if (elapsed < 60)
        return relativeAmount(elapsed, "second", past);
    // Division drops the remainder: 3599 seconds are 59 minutes, and 3600 become 1 hour.
    if (elapsed < 3600)
        return relativeAmount(elapsed / 60, "minute", past);
    if (elapsed < 86400)
        return relativeAmount(elapsed / 3600, "hour", past);
    // Days are spans of 86400 seconds, not calendar days: 23 hours ago stays "23 hours ago" even
    // if it fell on the day before, and 47 hours ago is still "yesterday".
    const qint64 days = elapsed / 86400;
    const auto named = [&](qint64 count, const char *unit, const QString &last, const QString &next) {
        if (count == 1)
            return past ? last : next;
        return relativeAmount(count, unit, past);
    };
    if (days < 7)
        return named(days, "day", QStringLiteral("yesterday"), QStringLiteral("tomorrow"));
    // 13 days give 13 / 7 = 1, so "last week"; 29 days give "4 weeks ago".
    if (days < 30)
        return named(days / 7, "week", QStringLiteral("last week"), QStringLiteral("next week"));
    // A month counts as 30 days and a year as 365: 59 days are still "last month", and 364 days
    // give 364 / 30, "12 months ago".
    if (days < 365)
        return named(days / 30, "month", QStringLiteral("last month"), QStringLiteral("next month"));
    return named(days / 365, "year", QStringLiteral("last year"), QStringLiteral("next year"));
}

// Nothing comes back both when no summary has arrived and when the summary has no aggregate.
// Measuring, painting and the accessible text all ask here, so they agree on whether there is a
// badge.
std::optional<CICheckState> PullRequestRow::badgeState() const
{
    return checks ? checks->aggregate() : std::nullopt;
}

QString PullRequestRow::accessibleText(const QDateTime &now) const
{
    QStringList parts{QStringLiteral("#") + QString::number(pr.number), pr.title};
    if (pr.isDraft)
        parts.append(pullRequestDraftText);
    parts.append(pr.author);
    parts.append(pullRequestBranchText(pr));
    // The label does not depend on the colours.
    if (const std::optional<CICheckState> state = badgeState())
        parts.append(CIStateBadge::look(*state, ViewColors()).label);
    parts.append(namedRelativeDate(pr.updatedAt, now));
    // An empty title or author would otherwise be read as two separators in a row.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

// The wider of the date text and the badge. It depends on `now`, because "yesterday" and "5
// minutes ago" differ in width, so the title column can change as time passes.
int PullRequestRow::rightColumnWidth(const QDateTime &now) const
{
    const int date = QFontMetrics(textFont(TextStyle::rowSmall)).horizontalAdvance(namedRelativeDate(pr.updatedAt, now));
    return std::max(date, badgeState() ? RowMetrics::pullRequest.badgeSize : 0);
}

// Takes the full row width, insets included, and subtracts what the other columns need. The result
// stops at 0 when the row is too narrow for them.
int PullRequestRow::mainColumnWidth(int rowWidth, const QDateTime &now) const
{
    // Number, main column, a spacer of at least 4 and the right column, 10 apart.
    const int content = rowWidth - 2 * RowMetrics::inset;
    const RowMetrics::PullRequestListRow &sizes = RowMetrics::pullRequest;
    return std::max(0, content - sizes.numberWidth - 3 * sizes.spacing - 4 - rightColumnWidth(now));
}

// Lays the title out in the width that paint() draws it in. At most two lines are created, however
// long the title is.
QStringList PullRequestRow::titleLines(int rowWidth, const QDateTime &now) const
{
    int width = mainColumnWidth(rowWidth, now);
    // Keeps room for the draft pill and the gap of 6 that paint() leaves before it; without this
    // the pill would run past the column.
    if (pr.isDraft)
        width -= Pill::sizeFor(PillStyle::label(), pullRequestDraftText).width() + 6;
    width = std::max(width, 1);
    const QFont font = textFont(TextStyle::rowTitle);
    QTextLayout layout(pr.title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes the rest of the title and ends in an ellipsis when it is cut.
            lines.append(QFontMetrics(font).elidedText(pr.title.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // A wrapped line includes the space it broke at. Trimming it keeps the width paint()
        // measures, and so the pill's place, free of that space.
        lines.append(pr.title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // There is at least one entry, so height() and paint() reserve a line even when the title is
    // empty.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// Takes the tallest of the three columns and adds the padding that paint() removes again. The 3
// above the author line and the 4 below the badge are the gaps paint() uses. The title block gets
// at least the height of a draft pill in every row, draft or not.
int PullRequestRow::height(int rowWidth, const QDateTime &now) const
{
    const RowMetrics::PullRequestListRow &sizes = RowMetrics::pullRequest;
    const int title = int(titleLines(rowWidth, now).size()) * QFontMetrics(textFont(TextStyle::rowTitle)).lineSpacing();
    const int meta = std::max(QFontMetrics(textFont(TextStyle::rowSecondary)).height(), QFontMetrics(textFont(TextStyle::monoCaption)).height());
    const int main = std::max(title, Pill::sizeFor(PillStyle::label(), pullRequestDraftText).height()) + 3 + meta;
    const int right = (badgeState() ? sizes.badgeSize + 4 : 0) + QFontMetrics(textFont(TextStyle::rowSmall)).height();
    const int number = QFontMetrics(textFont(TextStyle::monoTextBold)).height();
    return std::max({main, right, number}) + 2 * (sizes.verticalPadding + sizes.cellPadding);
}

void PullRequestRow::paint(QPainter &painter, const QRect &rect, const ViewColors &colors, const QDateTime &now) const
{
    painter.save();
    const RowMetrics::PullRequestListRow &sizes = RowMetrics::pullRequest;
    const int vertical = sizes.verticalPadding + sizes.cellPadding;
    const QRect content = rect.adjusted(RowMetrics::inset, vertical, -RowMetrics::inset, -vertical);

    const QFont numberFont = textFont(TextStyle::monoTextBold);
    painter.setFont(numberFont);
    painter.setPen(colors.accent);
    painter.drawText(QRect(content.left(), content.top(), sizes.numberWidth, QFontMetrics(numberFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(numberFont).elidedText(QStringLiteral("#") + QString::number(pr.number),
                                                         Qt::ElideRight, sizes.numberWidth));

    // The right column: the badge over the update time, both at the trailing edge.
    const int rightWidth = rightColumnWidth(now);
    // QRect::right() is the last pixel inside, hence the + 1: with left 10 and width 100 it is
    // 109, and a column 40 wide starts at 110 - 40 = 70.
    const int rightLeft = content.right() + 1 - rightWidth;
    int rightTop = content.top();
    if (const std::optional<CICheckState> state = badgeState()) {
        const int badge = sizes.badgeSize;
        CIStateBadge::paint(painter, QRect(content.right() + 1 - badge, rightTop, badge, badge), state, badge, colors);
        rightTop += badge + 4;
    }
    const QFont dateFont = textFont(TextStyle::rowSmall);
    painter.setFont(dateFont);
    painter.setPen(colors.tertiaryText);
    painter.drawText(QRect(rightLeft, rightTop, rightWidth, QFontMetrics(dateFont).height()),
                     Qt::AlignRight | Qt::AlignVCenter, namedRelativeDate(pr.updatedAt, now));

    // The main column: title lines with the draft pill beside them, then author and branches.
    const int mainLeft = content.left() + sizes.numberWidth + sizes.spacing;
    const int mainWidth = mainColumnWidth(rect.width(), now);
    const QFont titleFont = textFont(TextStyle::rowTitle);
    const QFontMetrics titleMetrics(titleFont);
    const QStringList lines = titleLines(rect.width(), now);
    const QSize pill = Pill::sizeFor(PillStyle::label(), pullRequestDraftText);
    const int titleHeight = std::max(int(lines.size()) * titleMetrics.lineSpacing(), pr.isDraft ? pill.height() : 0);
    const int linesTop = content.top() + (titleHeight - int(lines.size()) * titleMetrics.lineSpacing()) / 2;
    painter.setFont(titleFont);
    painter.setPen(colors.primaryText);
    int widest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect lineRect(mainLeft, linesTop + int(i) * titleMetrics.lineSpacing(), mainWidth, titleMetrics.height());
        painter.drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
        widest = std::max(widest, titleMetrics.horizontalAdvance(lines.at(i)));
    }
    // The pill follows the widest drawn line, not the column's edge, and is centred over the whole
    // title block, so with two lines it sits between them.
    if (pr.isDraft)
        Pill::paint(painter,
                    QRectF(QPoint(mainLeft + widest + 6, content.top() + (titleHeight - pill.height()) / 2), pill),
                    PillStyle::label(), pullRequestDraftText, Pill::tinted(colors.secondaryText, PillStyle::label().fillOpacity));

    const QFont authorFont = textFont(TextStyle::rowSecondary);
    const QFont branchFont = textFont(TextStyle::monoCaption);
    const QFontMetrics authorMetrics(authorFont);
    const QFontMetrics branchMetrics(branchFont);
    const int metaTop = content.top() + titleHeight + 3;
    const int metaHeight = std::max(authorMetrics.height(), branchMetrics.height());
    const QString branches = pullRequestBranchText(pr);
    // The author is drawn whole and the branch pair gives way; only an author wider than the whole
    // column is cut. The width is the exact advance rounded up: the rounded integer advance can be a
    // fraction short, and a name elided to it would come out as a bare ellipsis.
    const int authorNatural = int(std::ceil(QFontMetricsF(authorFont).horizontalAdvance(pr.author)));
    const int authorWidth = pr.author.isEmpty() ? 0 : std::min(authorNatural, mainWidth);
    painter.setFont(authorFont);
    painter.setPen(colors.secondaryText);
    painter.drawText(QRect(mainLeft, metaTop, authorWidth, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     authorNatural <= mainWidth ? pr.author : authorMetrics.elidedText(pr.author, Qt::ElideRight, mainWidth));
    // In a column 200 wide, an author of 80.3 takes 81 and the branches start at 87 with 113 left.
    // An author filling all 200 would leave -6, which the next line raises to 0. An empty author
    // takes neither width nor gap.
    const int branchLeft = mainLeft + authorWidth + (authorWidth > 0 ? 6 : 0);
    const int branchWidth = std::max(0, mainLeft + mainWidth - branchLeft);
    painter.setFont(branchFont);
    painter.setPen(colors.tertiaryText);
    painter.drawText(QRect(branchLeft, metaTop, branchWidth, metaHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     branchMetrics.elidedText(branches, Qt::ElideMiddle, branchWidth));
    painter.restore();
}

PullRequestListModel::PullRequestListModel(QObject *parent)
    : QAbstractListModel(parent), m_now(QDateTime::currentDateTimeUtc())
{
}

// Brings the model to the new list with as few signals as possible. If the ids already held are
// the beginning of the new list, in the same order, rows are updated and added in place; otherwise
// the model resets. An empty model passes that test, so a first load arrives as an insertion.
void PullRequestListModel::setContent(const QList<PullRequestItem> &items, const QMap<QString, CIStatusSummary> &checks,
                                      bool hasMore)
{
    QList<PullRequestRow> rows;
    rows.reserve(items.size());
    for (const PullRequestItem &item : items) {
        const auto summary = checks.constFind(item.id);
        rows.append({item, summary == checks.constEnd() ? std::nullopt : std::optional<CIStatusSummary>(*summary)});
    }
    // The size test comes first because std::equal() reads as many new rows as there are old ones
    // and would run past the end of a shorter list.
    const bool keepsPrefix = rows.size() >= m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin(),
                                                                        [](const PullRequestRow &a, const PullRequestRow &b) {
                                                                            return a.pr.id == b.pr.id;
                                                                        });
    if (!keepsPrefix) {
        // Another list (a reload): the view starts over, and the selection is put back by id.
        beginResetModel();
        m_rows = rows;
        m_hasMore = hasMore;
        endResetModel();
        return;
    }
    const int kept = int(m_rows.size());
    const bool grows = rows.size() > m_rows.size();
    // A further page goes in above the load-more row, which keeps its place (and the view its cell).
    if (m_hasMore && !hasMore) {
        // The load-more row sits right after the last pull request, at index `kept`. It goes
        // before anything is inserted, while that index is still correct.
        beginRemoveRows({}, kept, kept);
        m_hasMore = false;
        endRemoveRows();
    }
    for (int row = 0; row < kept; ++row) {
        const PullRequestRow &now = rows.at(row);
        if (now.pr != m_rows.at(row).pr || now.checks != m_rows.at(row).checks) {
            m_rows[row] = now;
            changedRow(row);
        }
    }
    if (grows) {
        // With 20 rows held and 50 in the new list, rows 20 to 49 are inserted. isLoadMoreRow()
        // compares with m_rows.size(), so a load-more row moves from 20 to 50 by itself, matching
        // the shift the view makes.
        beginInsertRows({}, kept, int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
    }
    // Runs after the growth, so the row is announced at its final index.
    if (hasMore && !m_hasMore) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        m_hasMore = true;
        endInsertRows();
    }
}

void PullRequestListModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    // The load-more row shows no time and is left out. Without pull requests there is no last
    // index to name.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// Hands out a copy, so it stays valid when the content changes. The load-more row and any row out
// of range give nothing, which the delegate uses to tell them apart.
std::optional<PullRequestRow> PullRequestListModel::rowAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return std::nullopt;
    return m_rows.at(row);
}

int PullRequestListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (m_rows.at(row).pr.id == id)
            return row;
    }
    return -1;
}

int PullRequestListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_hasMore ? 1 : 0);
}

QVariant PullRequestListModel::data(const QModelIndex &index, int role) const
{
    // Has to come before rowAt(), which knows no load-more row and would make its texts come out
    // empty. An invalid index has row -1 and falls through to the empty result.
    if (isLoadMoreRow(index.row())) {
        switch (role) {
        case LoadMoreRole:
            return true;
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("Load More Pull Requests");
        default:
            return {};
        }
    }
    const std::optional<PullRequestRow> row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->pr.title;
    case Qt::AccessibleTextRole:
        return row->accessibleText(m_now);
    case IdRole:
        return row->pr.id;
    case LoadMoreRole:
        return false;
    default:
        return {};
    }
}

Qt::ItemFlags PullRequestListModel::flags(const QModelIndex &index) const
{
    // Enabled without being selectable: the row can become current for the keyboard but never be
    // the selected pull request.
    if (isLoadMoreRow(index.row()))
        return Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index);
}

void PullRequestListModel::changedRow(int row)
{
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

// Draws the rounded selection or hover backdrop and then lets the row paint itself over it. A view
// on a proxy model would get no drawing, because the cast needs this very model.
void PullRequestRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const PullRequestListModel *>(index.model());
    if (!model)
        return;
    const std::optional<PullRequestRow> row = model->rowAt(index.row());
    if (!row)
        return; // the load-more row's widget draws itself
    const ViewColors colors = ViewColors::from(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF backdrop = QRectF(option.rect).adjusted(4, 1, -4, -1);
    QPainterPath rounded;
    rounded.addRoundedRect(backdrop, 6, 6);
    // Focus on the list counts as well as focus on the row, so the selected row keeps its strong
    // colour while the current index is elsewhere in the list.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) ||
                         (option.widget && option.widget->hasFocus());
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillPath(rounded, focused ? colors.selection : colors.selectionUnfocused);
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillPath(rounded, withAlpha(colors.primaryText, 0.045));
    // Ends the antialiasing hint here, so the row starts from the painter state the view passed
    // in.
    painter->restore();
    row->paint(*painter, option.rect, colors, model->now());
}

QSize PullRequestRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const PullRequestListModel *>(index.model());
    if (!model)
        return {};
    const std::optional<PullRequestRow> row = model->rowAt(index.row());
    if (!row)
        return {1, RowMetrics::pullRequest.loadMoreHeight};
    // Inside an item view the viewport's width decides, since that is the width the title wraps
    // in. The floor of 200 keeps a very narrow view from measuring the title in a sliver.
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    return {1, row->height(std::max(width, 200), model->now())};
}

} // namespace brindlemoor
