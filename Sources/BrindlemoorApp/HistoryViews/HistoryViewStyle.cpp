/*
 * Gives the history views one set of badge colours, heat colours, selection backdrop, tooltip
 * handling and list set-up. The functions are free and hold no state, so each result depends on
 * its arguments alone and calls can come in any order. Colours that follow the theme arrive
 * through ViewColors or as a StatusHue, while the rest are fixed here.
 */
#include "HistoryViews/HistoryViewStyle.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace brindlemoor::HistoryViewStyle {

QColor heatColor(double heat)
{
    // NaN is tested first because std::clamp compares with < and would hand a NaN straight back.
    const double h = std::isnan(heat) ? 0.0 : std::clamp(heat, 0.0, 1.0);
    // Hue falls from 0.6 to 0.08 while saturation rises from 0.35 to 0.8. A heat of 0.5 gives hue
    // 0.34 and saturation 0.575.
    return QColor::fromHsvF(float(0.6 - 0.52 * h), float(0.35 + 0.45 * h), 0.92f, 1.0f);
}

QColor systemGray()
{
    return QColor::fromRgbF(0.56f, 0.56f, 0.58f);
}

QColor reflogActionColor(const QString &action, const ViewColors &colors)
{
    const QString lowered = action.toLower();
    // Prefixes are matched so that an action with more words, such as "commit (amend)", still gets
    // the colour of its first word.
    const auto startsWith = [&](const char *prefix) { return lowered.startsWith(QLatin1String(prefix)); };
    if (startsWith("commit"))
        return QColor::fromRgbF(0.2f, 0.62f, 0.35f);
    if (startsWith("checkout") || startsWith("switch"))
        return QColor::fromRgbF(0.16f, 0.5f, 0.92f);
    if (startsWith("reset"))
        return QColor::fromRgbF(0.88f, 0.36f, 0.24f);
    if (startsWith("rebase"))
        return colors.purple;
    if (startsWith("merge") || startsWith("pull"))
        return QColor::fromRgbF(0.1f, 0.6f, 0.62f);
    if (startsWith("cherry-pick") || startsWith("revert"))
        return QColor::fromRgbF(0.8f, 0.55f, 0.1f);
    return systemGray();
}

QString fileStatusLetter(const QString &status)
{
    return status.isEmpty() ? QStringLiteral("•") : status.left(1);
}

StatusHue fileStatusHue(const QString &status)
{
    if (status.isEmpty())
        return StatusHue::gray;
    // Only the first character counts, so "R100" is purple like "R", and "M" falls to the default
    // blue.
    switch (status.at(0).unicode()) {
    case 'A':
        return StatusHue::green;
    case 'D':
        return StatusHue::red;
    case 'R':
    case 'C':
        return StatusHue::purple;
    default:
        return StatusHue::blue;
    }
}

void paintRowSelection(QPainter &painter, const QStyleOptionViewItem &option, const ViewColors &colors)
{
    if (!option.state.testFlag(QStyle::State_Selected))
        return;
    // An option without a widget counts as unfocused.
    const bool emphasized = option.widget && option.widget->hasFocus();
    painter.setPen(Qt::NoPen);
    painter.setBrush(emphasized ? colors.selection : colors.selectionUnfocused);
    painter.drawRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 6, 6);
}

bool showAreaTip(QHelpEvent *event, QAbstractItemView *view, const QRectF &area, const QString &tip)
{
    if (area.contains(event->pos()))
        QToolTip::showText(event->globalPos(), tip, view);
    else
        QToolTip::hideText();
    return true;
}

void setUpEntryList(QListView &list)
{
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setFrameShape(QFrame::NoFrame);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setResizeMode(QListView::Adjust);
    list.setSpacing(entryListSpacing);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
}

} // namespace brindlemoor::HistoryViewStyle
