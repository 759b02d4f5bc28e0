/*
 * Paints the rows of the home's two lists and supplies their heights and chevron boxes. Both paint
 * methods read what they show from the index's roles and the style option, keep nothing between
 * rows, and lay a row out from both ends: icons from the left, counts and pills from the right,
 * then the title elided into what remains. The right-hand helpers hand back the edge they reached,
 * so the order of the drawing calls is the order of the layout. The chevron boxes are static
 * because the view's mouse handling tests clicks against the same rectangles that are painted
 * here.
 */
#include "Home/HomeRowDelegates.h"

#include "Models/HomeSidebarModel.h"
#include "Models/RepositoryListModel.h"
#include "Theme/RowMetrics.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace brindlemoor {

namespace {

// The strong fill a selected row's white text stands on, in either appearance.
QColor selectedContentBackground(const ViewColors &colors)
{
    return colors.accentFill;
}

// Fills without an outline, so the painter's pen does not matter. The corners come out smooth
// because both paint methods turn antialiasing on before calling this.
void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// Centres a square symbol of `size` in `box` with whole-number division: 13 in the 22 wide chevron
// box starts 4 in, not 4.5, so the symbol stays on whole coordinates.
void drawSymbol(QPainter &painter, const QString &symbol, const QColor &tint, const QRect &box, int size)
{
    // The pixmap is made at the device's pixel ratio, so it stays sharp on a scaled screen; a
    // painter without a device counts as ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = windowSymbolPixmap(symbol, tint, size, ratio);
    const QRect target(box.x() + (box.width() - size) / 2, box.y() + (box.height() - size) / 2, size, size);
    painter.drawPixmap(target, pixmap);
}

// Draws `text` right-aligned ending at `right`, returning the left edge it took.
int drawRightAligned(QPainter &painter, const QString &text, const QFont &font, const QColor &color, int right,
                     const QRect &row)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(color);
    // The box is exactly as wide as the text's advance, so left alignment inside it still ends the
    // text at `right`. Nothing is elided here; the caller shortens its title by the edge that is
    // returned.
    painter.drawText(QRect(right - width, row.y(), width, row.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return right - width;
}

} // namespace

// Takes the whole row, divider line included, and leaves the divider out of the vertical centring
// itself. QRect::right() is the last pixel inside, hence the + 1: in a row 600 wide at x 0 the box
// covers 562 to 583 and leaves 16 free at the right. Clicks and the tooltip are tested against it
// too, so moving it moves both.
QRect RepositoryRowDelegate::chevronRect(const QRect &rowRect)
{
    return {rowRect.right() - 16 - 22 + 1, rowRect.y() + (rowRect.height() - 1 - 22) / 2, 22, 22};
}

// The height must stay the same for every index: the repository list has uniform item sizes turned
// on, so the view measures one row and applies it to the others.
QSize RepositoryRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // As wide as the view makes it: a row never scrolls sideways.
    return {1, RowMetrics::home.rowHeight};
}

namespace {

// The branch pill, the changed files and the ahead and behind counts, leftwards from `right`;
// returns where they end.
int paintRepositorySummary(QPainter &painter, const QModelIndex &index, const QRect &row, int right, bool selected,
                           const ViewColors &colors)
{
    const QColor white(Qt::white);
    const QFont pillFont = viewFont(11, QFont::Medium);
    const QString branch = index.data(RepositoryListModel::BranchRole).toString();
    const QFontMetrics pillMetrics(pillFont);
    const int advance = pillMetrics.horizontalAdvance(branch);
    // Seven of padding on either side of the name, capped at 180. A name 90 wide gets a pill of
    // 104; one 200 wide gets 180 and is elided in the middle to 166.
    const int pillWidth = qMin(advance + 14, 180);
    const QRect pill(right - pillWidth, row.y() + (row.height() - pillMetrics.height() - 4) / 2, pillWidth,
                     pillMetrics.height() + 4);
    // On the accent fill a translucent white stands out, where the tint of the primary text would
    // be lost.
    fillRounded(painter, pill, 4, selected ? withAlpha(white, 0.18) : withAlpha(colors.primaryText, 0.06));
    painter.setFont(pillFont);
    painter.setPen(selected ? white : colors.secondaryText);
    // Elided only when the pill is at its widest: at exactly its own advance a name can come
    // back as a lone ellipsis.
    painter.drawText(pill.adjusted(7, 0, -7, 0), Qt::AlignCenter,
                      advance + 14 > pillWidth ? pillMetrics.elidedText(branch, Qt::ElideMiddle, pillWidth - 14)
                                               : branch);
    // From here `right` is the edge the next item must end at, with its gap already taken off.
    // With `right` at 550 and a pill of 104 the pill starts at 446 and the next item ends at 434.
    // A count below 1 draws nothing and moves nothing.
    right = pill.left() - 12;
    const qint64 dirty = index.data(RepositoryListModel::DirtyCountRole).toLongLong();
    if (dirty >= 1) {
        right = drawRightAligned(painter, QString::number(dirty) + QStringLiteral(" changed"), viewFont(11),
                                 selected ? withAlpha(white, 0.88) : colors.secondaryText, right, row) -
                12;
    }
    const qint64 ahead = index.data(RepositoryListModel::AheadCountRole).toLongLong();
    const qint64 behind = index.data(RepositoryListModel::BehindCountRole).toLongLong();
    const QFont arrowFont = viewFont(11, QFont::Medium);
    // Behind is drawn before ahead because the layout runs leftwards, so the row reads ahead first
    // and behind second.
    if (behind >= 1)
        right = drawRightAligned(painter, QStringLiteral("↓") + QString::number(behind), arrowFont,
                                 selected ? white : colors.orange, right, row) -
                4;
    if (ahead >= 1)
        right = drawRightAligned(painter, QStringLiteral("↑") + QString::number(ahead), arrowFont,
                                 selected ? white : colors.green, right, row) -
                4;
    // The arrows leave 4 between each other; these 8 bring the gap after the last one to 12, the
    // same as after the pill and the changed files.
    if (ahead >= 1 || behind >= 1)
        right -= 8;
    return right;
}

} // namespace

void RepositoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ViewColors colors = ViewColors::from(option.palette);
    const bool selected = index.data(RepositoryListModel::SelectedRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QRect row = option.rect.adjusted(0, 0, 0, -1); // the divider below
    // The view paints its rows with one painter, so the fonts, pens and render hint set below must
    // not reach the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected)
        painter->fillRect(row, selectedContentBackground(colors));
    else if (hovered)
        painter->fillRect(row, withAlpha(colors.primaryText, 0.045));
    // Selection wins over hover, for texts and chevron alike.
    const QColor white(Qt::white);
    const QRect content = row.adjusted(16, 8, -16, -8);

    drawSymbol(*painter, QStringLiteral("folder"), selected ? white : colors.accent,
               QRect(content.x(), content.y(), 24, content.height()), 24);

    // The full option rectangle goes in here, not `row`: chevronRect takes the divider off itself,
    // and the mouse handling passes the full rectangle as well.
    const QRect chevron = chevronRect(option.rect);
    drawSymbol(*painter, QStringLiteral("chevron.right"),
               selected  ? withAlpha(white, 0.9)
               : hovered ? withAlpha(colors.secondaryText, 0.9)
                         : withAlpha(colors.secondaryText, 0.4),
               chevron, 13);

    // The summary, from the chevron leftwards: branch pill, changed files, ahead and behind.
    int right = chevron.left() - 12;
    // Without a summary the edge stays 12 left of the chevron and the texts get that space.
    if (index.data(RepositoryListModel::HasSummaryRole).toBool())
        right = paintRepositorySummary(*painter, index, row, right, selected, colors);

    // Name and path take what the summary leaves, at least 16 from it.
    const int textLeft = content.x() + 24 + 12;
    // `right` already keeps 12 from the last item, so 4 more make the 16. With `right` at 434 and
    // the text starting at 52 the texts get 378. In a very narrow row the difference can go below
    // zero, so it is held at 0.
    const int textWidth = qMax(0, right - 4 - textLeft);
    const QFont nameFont = viewFont(13, QFont::Medium);
    const QFont pathFont = viewFont(11);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics pathMetrics(pathFont);
    // Both lines with 1 between them are centred as one block, so the row's height can change
    // without touching the offsets.
    const int textHeight = nameMetrics.height() + 1 + pathMetrics.height();
    const int top = row.y() + (row.height() - textHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(selected ? white : colors.primaryText);
    painter->drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(pathFont);
    painter->setPen(selected ? withAlpha(white, 0.75) : colors.secondaryText);
    // The path is elided in the middle, which keeps its last directory readable, while the name
    // above loses its end.
    painter->drawText(
        QRect(textLeft, top + nameMetrics.height() + 1, textWidth, pathMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        pathMetrics.elidedText(index.data(RepositoryListModel::DisplayPathRole).toString(), Qt::ElideMiddle, textWidth));

    // The divider sits on the last pixel line, the one `row` leaves out, so neither the selection
    // nor the hover fill covers it. Its alpha is the hairline's times 0.8, so 0.35 becomes 0.28.
    painter->fillRect(QRect(option.rect.x() + 48, option.rect.bottom(), option.rect.width() - 48, 1),
                      withAlpha(colors.hairline, colors.hairline.alphaF() * 0.28 / 0.35));
    painter->restore();
}

// The 6 is the inset of the rounded back in paint and the 8 the padding inside it, so the three
// must move together. In a row at x 0 the box covers 14 to 25. The view widens it for clicks;
// painting uses it as it is.
QRect HomeSidebarDelegate::chevronRect(const QRect &rowRect)
{
    return {rowRect.x() + 6 + 8, rowRect.y() + (rowRect.height() - 14) / 2, 12, 14};
}

// The heights mirror the insets in paint: a heading has 10 above and 2 below its text, a folder
// row comes to 26 and a repository row to 25. The last 1 of those two is the strip the rounded
// back leaves free below itself.
QSize HomeSidebarDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto kind = HomeSidebarModel::RowKind(index.data(HomeSidebarModel::KindRole).toInt());
    switch (kind) {
    case HomeSidebarModel::RowKind::heading:
        return {1, 10 + QFontMetrics(viewFont(10.5, QFont::DemiBold)).height() + 2};
    case HomeSidebarModel::RowKind::folder:
        return {1, 4 + 17 + 4 + 1};
    case HomeSidebarModel::RowKind::repository:
        // Repository rows, and a kind that matches no case, take the height after the switch.
        break;
    }
    return {1, 4 + 16 + 4 + 1};
}

void HomeSidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ViewColors colors = ViewColors::from(option.palette);
    const auto kind = HomeSidebarModel::RowKind(index.data(HomeSidebarModel::KindRole).toInt());
    const QString title = index.data(Qt::DisplayRole).toString();
    const bool active = index.data(HomeSidebarModel::ActiveRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // The ring needs both the state flag on this row and the view itself holding the focus; an
    // option without a widget gets no ring.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    const QColor white(Qt::white);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A heading has no back, icon or count. It leaves early and therefore has to restore the
    // painter itself.
    if (kind == HomeSidebarModel::RowKind::heading) {
        painter->setFont(viewFont(10.5, QFont::DemiBold));
        painter->setPen(colors.tertiaryText);
        painter->drawText(option.rect.adjusted(12, 10, -12, -2), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter->restore();
        return;
    }
    const QRect back = option.rect.adjusted(6, 0, -6, -1);
    // An active row of either kind is filled, but hover tints repository rows alone.
    if (active)
        fillRounded(*painter, back, 5, selectedContentBackground(colors));
    else if (hovered && kind == HomeSidebarModel::RowKind::repository)
        fillRounded(*painter, back, 5, withAlpha(colors.primaryText, 0.06));
    // Where the keyboard is, when it is not on the drawn selection.
    if (focused && !active) {
        painter->setPen(QPen(withAlpha(colors.accent, 0.7), 1));
        // Half a pixel inwards puts the 1 wide pen on pixel centres, so the ring is a crisp line
        // inside the back.
        painter->drawRoundedRect(QRectF(back).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    const qint64 count = index.data(HomeSidebarModel::CountRole).toLongLong();
    // `x` runs rightwards past the icons and `right` leftwards past the count; the title gets what
    // lies between them.
    int x;
    int right = back.right() - 8;
    if (kind == HomeSidebarModel::RowKind::folder) {
        const bool expanded = index.data(HomeSidebarModel::ExpandedRole).toBool();
        drawSymbol(*painter, expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                   active ? white : colors.secondaryText, chevronRect(option.rect), 10);
        // For a row at x 0 the chevron ends at 25, so the tray icon starts at 31 and the title at
        // 50. The count is drawn even when it is 0, unlike on repository rows.
        x = chevronRect(option.rect).right() + 1 + 5;
        drawSymbol(*painter, QStringLiteral("tray.full"), active ? white : colors.accent,
                   QRect(x, back.y(), 14, back.height()), 13);
        x += 14 + 5;
        right = drawRightAligned(*painter, QString::number(count), viewFont(10.5),
                                 active ? withAlpha(white, 0.8) : colors.secondaryText, right, back) -
                5;
        painter->setFont(viewFont(12, QFont::Medium));
    } else {
        const bool indented = index.data(HomeSidebarModel::IndentedRole).toBool();
        // Indented, the icon starts at 30 for a row at x 0, nearly under the folder's tray icon at
        // 31; otherwise it starts at 16.
        x = back.x() + (indented ? 24 : 10);
        drawSymbol(*painter, QStringLiteral("folder"), active ? white : withAlpha(colors.accent, 0.9),
                   QRect(x, back.y(), 14, back.height()), 13);
        x += 14 + 7;
        if (count >= 1)
            right = drawRightAligned(*painter, QString::number(count), monospacedFont(10, QFont::Medium),
                                     active ? withAlpha(white, 0.85) : colors.secondaryText, right, back) -
                    7;
        painter->setFont(viewFont(12));
    }
    painter->setPen(active ? white : colors.primaryText);
    // The metrics come from the painter's current font. drawRightAligned has set its own font and
    // pen, so each branch sets the title's font after the count, and the pen is set again just
    // above.
    const QFontMetrics metrics(painter->font());
    painter->drawText(QRect(x, back.y(), qMax(0, right - x), back.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(title, Qt::ElideRight, qMax(0, right - x)));
    painter->restore();
}

} // namespace brindlemoor
