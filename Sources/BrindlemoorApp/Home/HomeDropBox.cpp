/*
 * Draws the home screen's drop target: a dashed, rounded box with a folder icon above two lines of
 * text. The widget only paints and takes no drops itself; whoever handles the drag calls
 * setTargeted, which switches the box to the accent colour.
 */
#include "Home/HomeDropBox.h"

#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace brindlemoor {

HomeDropBox::HomeDropBox(QWidget *parent) : QWidget(parent)
{
    setFixedSize(240, 185);
    setAccessibleName(QStringLiteral("Drop Folder or URL to Add Git Repository"));
}

QString HomeDropBox::text()
{
    return QStringLiteral("Drop Folder or URL\nto Add Git Repository");
}

void HomeDropBox::setTargeted(bool targeted)
{
    // Repeated calls with the same value, as during a drag, cause no repaint.
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
}

void HomeDropBox::paintEvent(QPaintEvent *)
{
    const ViewColors colors = ViewColors::from(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked inside its edge: the pen's half width in from the box.
    const QRectF box = QRectF(rect()).adjusted(0.625, 0.625, -0.625, -0.625);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    // The faint fill appears only while targeted; otherwise the background shows through.
    if (m_targeted)
        painter.fillPath(path, withAlpha(colors.accent, 0.08));
    QPen pen(m_targeted ? colors.accent : withAlpha(colors.secondaryText, 0.3), 1.25, Qt::CustomDashLine, Qt::FlatCap,
             Qt::MiterJoin);
    // Dashes of 6 and gaps of 5, given in pen widths.
    pen.setDashPattern({6 / 1.25, 5 / 1.25});
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(path);

    const QFont font = viewFont(13, QFont::Medium);
    const QFontMetrics metrics(font);
    // Room for two lines, matching the single line break in text(). A third line would need a
    // change here.
    const int textHeight = metrics.height() * 2;
    const int iconSize = 44;
    // Centres icon, gap and text as one block. With a line height of 16 the block is 44 + 14 + 32
    // = 90, so it starts at (185 - 90) / 2 = 47.
    const int top = (height() - (iconSize + 14 + textHeight)) / 2;
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(QRect((width() - iconSize) / 2, top, iconSize, iconSize),
                       windowSymbolPixmap(QStringLiteral("folder"),
                                          m_targeted ? colors.accent : withAlpha(colors.secondaryText, 0.65), iconSize,
                                          ratio));
    painter.setFont(font);
    painter.setPen(colors.secondaryText);
    painter.drawText(QRect(0, top + iconSize + 14, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace brindlemoor
