/*
 * Draws a short text on a rounded fill, either as a widget or through the static paint() onto any
 * painter. Both routes share sizeFor(), so a pill measured for a layout and one drawn by hand
 * agree on padding and rounding. The widget stores its colours as a function of the theme and
 * calls it at each paint, which lets a palette change show without being told to the pill.
 */
#include "Theme/Pill.h"

#include "Theme/PaintedAccessibility.h"
#include "Theme/ViewTheme.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brindlemoor {

PillStyle PillStyle::label()
{
    PillStyle style;
    style.font = viewFont(9.5, QFont::DemiBold);
    return style;
}

Pill::Pill(PillStyle style, QWidget *parent) : QWidget(parent), m_style(std::move(style))
{
    installPaintedAccessibility();
    setFont(m_style.font);
    // Maximum lets a layout squeeze the pill from its hint down to minimumSizeHint(); Fixed holds
    // it at the hint.
    setSizePolicy(m_style.narrowest ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives m_colors a function before the first paint, because paintEvent calls it unchecked and
    // an empty std::function would throw.
    setTint(QColor());
}

Pill::Pill(const QString &text, const QColor &tint, QWidget *parent) : Pill(PillStyle::label(), parent)
{
    setTextAndTint(text, tint);
}

void Pill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Replaces the accessible name at every change of text, including a name set from outside.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setTint(const QColor &tint)
{
    setColors([tint, opacity = m_style.fillOpacity](const ViewColors &) { return tinted(tint, opacity); });
}

void Pill::setColors(std::function<PillColors(const ViewColors &)> colors)
{
    m_colors = std::move(colors);
    update();
}

void Pill::setTextAndTint(const QString &text, const QColor &tint)
{
    setTint(tint);
    setText(text);
}

PillColors Pill::tinted(const QColor &tint, double fillOpacity)
{
    return {withAlpha(tint, fillOpacity), tint};
}

QSize Pill::sizeFor(const PillStyle &style, const QString &text)
{
    double width = 0;
    double height = 0;
    if (style.wholePixels) {
        const QFontMetrics metrics(style.font);
        width = metrics.horizontalAdvance(text);
        height = metrics.height();
    } else {
        const QFontMetricsF metrics(style.font);
        width = metrics.horizontalAdvance(text);
        height = metrics.height();
    }
    // Rounds up so that a fractional advance is not cut: with label padding, a text 30.2 wide and
    // 13 high gives 40.2 by 16, hence 41 by 16.
    return {static_cast<int>(std::ceil(width + 2 * style.horizontalPadding)),
            static_cast<int>(std::ceil(height + 2 * style.verticalPadding))};
}

void Pill::paint(QPainter &painter, const QRectF &box, const PillStyle &style, const QString &text,
                 const PillColors &colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height makes a capsule: a box 16 high gets a radius of 8.
    const double radius = style.radius.value_or(box.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, colors.fill);
    painter.setFont(style.font);
    painter.setPen(colors.text);
    const QRectF inner = box.adjusted(style.horizontalPadding, 0, -style.horizontalPadding, 0);
    // A pill given its whole size shows its whole text, whichever metrics sized it.
    const bool fits = style.elide == Qt::ElideNone || sizeFor(style, text).width() <= box.width();
    const QString shown = fits ? text : QFontMetricsF(style.font).elidedText(text, style.elide, inner.width());
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

QSize Pill::sizeHint() const
{
    return sizeFor(m_style, m_text);
}

QSize Pill::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // The narrowest width is a limit on shrinking, not a width to grow to: with 40, a hint of 61
    // gives 40 and a hint of 30 stays 30.
    return m_style.narrowest ? QSize(std::min(hint.width(), *m_style.narrowest), hint.height()) : hint;
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // In a larger cell the pill keeps its own size in the middle; in a smaller one it takes the cell.
    const QSize size = sizeHint().boundedTo(this->size());
    const QRectF box(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    paint(painter, box, m_style, m_text, m_colors(ViewColors::from(palette())));
}

} // namespace brindlemoor
