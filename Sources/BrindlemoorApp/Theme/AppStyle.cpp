#include "Theme/AppStyle.h"

#include "Theme/ViewTheme.h"

#include <qdrawutil.h>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace brindlemoor {

namespace {

// A rectangle with fully rounded ends: its round ends antialiased, the straight part between them
// filled whole.
void fillPill(QPainter &painter, const QRect &rect, const QColor &color)
{
    const bool horizontal = rect.width() > rect.height();
    const int side = horizontal ? rect.height() : rect.width();
    const int length = horizontal ? rect.width() : rect.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (length <= side) {
        painter.drawRoundedRect(QRectF(rect), side / 2.0, side / 2.0);
        return;
    }
    const QRectF first(rect.left(), rect.top(), side, side);
    const QRectF last = horizontal ? QRectF(rect.left() + length - side, rect.top(), side, side)
                                   : QRectF(rect.left(), rect.top() + length - side, side, side);
    painter.drawEllipse(first);
    painter.drawEllipse(last);
    const int half = side / 2;
    painter.fillRect(horizontal ? QRect(rect.left() + half, rect.top(), length - 2 * half, side)
                                : QRect(rect.left(), rect.top() + half, side, length - 2 * half),
                     color);
}

// The style's arrow glyph, 14 by 8 at most and centred in `rect`, drawn here: the style's own
// caches its picture under the palette it is given, and a palette recoloured for each paint is a new
// one each time, so every scroll bar paint would add pictures to the application's cache.
void fillArrow(QPainter &painter, const QRect &rect, Qt::ArrowType type, const QColor &color)
{
    if (rect.isEmpty())
        return;
    constexpr int arrowWidth = 14;
    constexpr int arrowHeight = 8;
    const int size = std::min({arrowHeight, rect.width(), rect.height()});
    const bool vertical = type == Qt::UpArrow || type == Qt::DownArrow;
    QSizeF box(size, arrowHeight * size / arrowWidth);
    if (!vertical)
        box.transpose();
    const QRectF arrow(QPointF(rect.left() + (rect.width() - box.width()) / 2.0,
                               rect.top() + (rect.height() - box.height()) / 2.0),
                       box);
    QPolygonF triangle;
    switch (type) {
    case Qt::DownArrow:
        triangle << arrow.topLeft() << arrow.topRight() << QPointF(arrow.center().x(), arrow.bottom());
        break;
    case Qt::RightArrow:
        triangle << arrow.topLeft() << arrow.bottomLeft() << QPointF(arrow.right(), arrow.center().y());
        break;
    case Qt::LeftArrow:
        triangle << arrow.topRight() << arrow.bottomRight() << QPointF(arrow.left(), arrow.center().y());
        break;
    default:
        triangle << arrow.bottomLeft() << arrow.bottomRight() << QPointF(arrow.center().x(), arrow.top());
        break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(triangle);
}

// An icon that asks its style for what it draws when it is first drawn or measured.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon &icon()
    {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace

AppStyle::AppStyle(QStyle *base) : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // Every toolbar and menu bar makes its extension button, which shows only when the bar is too
    // narrow: its arrow (an icon theme's look-up, or an image to read) waits until it is drawn.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        const QPointer<QStyle> base(baseStyle());
        return QIcon(new DeferredIconEngine([base, icon] { return base ? base->standardIcon(icon) : QIcon(); }));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    // The stock icons (a red cross on Cancel) appear on no other button of the application.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const ViewColors colors = ViewColors::from(option->palette);
    switch (element) {
    case PE_IndicatorCheckBox: {
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool enabled = option->state.testFlag(State_Enabled);
        const bool on = option->state.testFlag(State_On) || option->state.testFlag(State_NoChange);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor fill = on ? colors.accentFill : colors.canvas;
        painter->setPen(QPen(on ? fill : colors.controlEdge, 1));
        painter->setBrush(fill);
        if (!enabled)
            painter->setOpacity(0.45);
        painter->drawRoundedRect(box, 3, 3);
        const QColor mark = labelOn(fill);
        painter->setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        const double w = box.width();
        const double h = box.height();
        if (option->state.testFlag(State_NoChange)) {
            painter->drawLine(QPointF(box.left() + w * 0.28, box.center().y()), QPointF(box.right() - w * 0.28, box.center().y()));
        } else if (option->state.testFlag(State_On)) {
            painter->drawPolyline(QPolygonF({QPointF(box.left() + w * 0.24, box.top() + h * 0.52),
                                             QPointF(box.left() + w * 0.43, box.top() + h * 0.70),
                                             QPointF(box.left() + w * 0.76, box.top() + h * 0.30)}));
        }
        painter->restore();
        return;
    }
    case PE_FrameLineEdit: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool focused = option->state.testFlag(State_HasFocus);
        painter->setPen(QPen(focused ? colors.accent : colors.controlEdge, focused ? 1.5 : 1));
        painter->setBrush(Qt::NoBrush);
        // Half the pen inside the edge, so a one-pixel line falls on whole pixels.
        const double inset = focused ? 0.75 : 0.5;
        painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 3, 3);
        painter->restore();
        return;
    }
    case PE_PanelMenu:
        // The style's own edge is a darker window colour, which the dark window swallows.
        qDrawPlainRect(painter, option->rect, colors.controlEdge, 1, &option->palette.base());
        return;
    case PE_FrameMenu: {
        // A menu over a window of the same colour would have no visible edge.
        painter->save();
        painter->setPen(QPen(colors.controlEdge, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    const ButtonLook look = buttonLook(widget);
    if (look == ButtonLook::plain || (element != CE_PushButton && element != CE_PushButtonBevel && element != CE_PushButtonLabel)
        || !option->state.testFlag(State_Enabled)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The look's colours from the palette in force now, so a change of appearance reaches them.
    const ViewColors colors = ViewColors::from(option->palette);
    QStyleOptionButton shown;
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
        shown = *button;
    else
        shown.QStyleOption::operator=(*option);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        if (look == ButtonLook::prominent) {
            shown.palette.setColor(group, QPalette::Button, colors.accentFill);
            shown.palette.setColor(group, QPalette::ButtonText, labelOn(colors.accentFill));
        } else {
            shown.palette.setColor(group, QPalette::ButtonText, colors.red);
        }
    }
    if (element == CE_PushButtonBevel && look == ButtonLook::prominent) {
        // Flat, so the fill is the colour white was chosen to read on (the style would lighten it).
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool pressed = option->state.testFlag(State_Sunken) || option->state.testFlag(State_On);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressed ? colors.accentFill.darker(112) : colors.accentFill);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 1.5, -0.5, -1.5), 3, 3);
        if (option->state.testFlag(State_HasFocus)) {
            painter->setPen(QPen(withAlpha(labelOn(colors.accentFill), 0.7), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(2.5, 3.5, -2.5, -3.5), 2, 2);
        }
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, &shown, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option);
        control == CC_ToolButton && tool && hidesMenuIndicator(widget)) {
        QStyleOptionToolButton plain = *tool;
        plain.features &= ~QStyleOptionToolButton::HasMenu;
        QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        return;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A track in the content's colour and a thumb that stands out from it in both appearances.
    const ViewColors colors = ViewColors::from(option->palette);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // The long parts are opaque whole-pixel fills: a bar-long antialiased or translucent shape is
    // blended row by row on the painter's worker threads, which costs far more than its pixels.
    painter->save();
    const QRect &bounds = option->rect;
    painter->fillRect(bounds, colors.scrollTrack);
    painter->fillRect(horizontal ? QRect(bounds.left(), bounds.top(), bounds.width(), 1)
                                 : QRect(bounds.left(), bounds.top(), 1, bounds.height()),
                      mixColors(colors.hairline, colors.scrollTrack, colors.hairline.alphaF()));
    painter->setRenderHint(QPainter::Antialiasing);
    const bool enabled = option->state.testFlag(State_Enabled) && bar->maximum > bar->minimum;
    if (enabled) {
        const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        const QRect thumb = slider.adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1, horizontal ? -1 : -3, horizontal ? -3 : -1);
        const bool pressed = bar->activeSubControls.testFlag(SC_ScrollBarSlider) && option->state.testFlag(State_Sunken);
        fillPill(*painter, thumb, pressed ? colors.primaryText : colors.scrollThumb);
    }
    for (const SubControl line : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
        const QRect area = subControlRect(CC_ScrollBar, bar, line, widget);
        if (area.isEmpty())
            continue;
        const bool sub = line == SC_ScrollBarSubLine;
        fillArrow(*painter, area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4),
                  horizontal ? (sub ? Qt::LeftArrow : Qt::RightArrow) : (sub ? Qt::UpArrow : Qt::DownArrow),
                  colors.scrollThumb);
    }
    painter->restore();
}

} // namespace brindlemoor
