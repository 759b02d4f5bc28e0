/*
 * Draws initials centred on a filled disc. The setters store values and schedule a repaint;
 * colours come from the palette at each paint.
 */
#include "Theme/InitialsAvatar.h"

#include "Theme/ViewTheme.h"

#include <QPainter>

namespace brindlemoor {

InitialsAvatar::InitialsAvatar(int diameter, double fontPoints, double fillOpacity, QWidget *parent)
    : QWidget(parent), m_fontPoints(fontPoints), m_fillOpacity(fillOpacity)
{
    // The fixed square makes the ellipse drawn in its rectangle a circle.
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Avatar"));
}

void InitialsAvatar::setInitials(const QString &initials)
{
    if (initials == m_initials)
        return;
    m_initials = initials;
    // The initials are painted, not held by a label, so assistive tools get them as the
    // description.
    setAccessibleDescription(initials);
    update();
}

void InitialsAvatar::setTextStyle(QFont::Weight weight, double opacity)
{
    m_weight = weight;
    m_textOpacity = opacity;
    update();
}

void InitialsAvatar::paintEvent(QPaintEvent *)
{
    const ViewColors colors = ViewColors::from(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves the disc without an outline; text is drawn with the pen, so one is set again before
    // drawText().
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colors.secondaryText, m_fillOpacity));
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(viewFont(m_fontPoints, m_weight));
    painter.setPen(withAlpha(colors.primaryText, m_textOpacity));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_initials);
}

} // namespace brindlemoor
