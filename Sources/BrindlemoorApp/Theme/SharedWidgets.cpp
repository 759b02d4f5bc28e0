/*
 * Implements the small controls that screens are built from: dividers, eliding texts, segments,
 * popups, a spinner, buttons and painted backgrounds. They look up their theme colours from the
 * palette when painting, so a theme change needs no stored colours to be refreshed; SymbolButton
 * is the exception and rebuilds its icon. Eliding controls keep the whole text and shorten it at
 * paint time to the current width. The helpers near the end set up backgrounds, a footer button
 * and a delayed redraw for views that build their content once.
 */
#include "Theme/SharedWidgets.h"

#include "Theme/FormLayout.h"
#include "Theme/PaintedAccessibility.h"
#include "Theme/ViewTheme.h"
#include "Theme/MenuText.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

Divider::Divider(Qt::Orientation orientation, double opacity, int length, QWidget *parent)
    : QWidget(parent), m_opacity(opacity)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // A length of zero or less means 12 pixels. A horizontal divider ignores the length and
        // stretches with its layout.
        setFixedSize(1, length > 0 ? length : 12);
    }
}

QColor Divider::color() const
{
    const QColor hairline = ViewColors::from(palette()).hairline;
    // The opacity scales the theme's hairline relative to usualOpacity: twice the usual doubles
    // the alpha, and a hairline of 0.6 would then reach 1.2 and is capped at 1.
    return withAlpha(hairline, std::min(1.0, hairline.alphaF() * m_opacity / usualOpacity));
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

ElidingLineEdit::ElidingLineEdit(QWidget *parent) : QLineEdit(parent) {}

QRect ElidingLineEdit::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QMargins margins = textMargins();
    area.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    // The line edit keeps two pixels either side of its text.
    return area.adjusted(2, 0, -2, 0);
}

QString ElidingLineEdit::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

void ElidingLineEdit::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // QLineEdit paints whatever the drawing below can't: cursor and selection, the placeholder,
    // and the masking of other echo modes, whose real text must not be drawn here.
    if (hasFocus() || text().isEmpty() || echoMode() != QLineEdit::Normal || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The base paintEvent is skipped on this path, so the frame and background have to be drawn
    // here.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect area = textRect();
    const QFontMetrics metrics = fontMetrics();
    // Where the line edit itself puts a vertically centred line, so focusing it does not move the text.
    const int top = area.y() + (area.height() - metrics.height() + 1) / 2;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(QPoint(area.x(), top + metrics.ascent()), shown);
}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    installPaintedAccessibility();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // A screen reader hears the whole text, not the part that fits, unless a name was given.
    if (accessibleName().isEmpty() || accessibleName() == m_text)
        setAccessibleName(text);
    // Stored after the check above, which recognises an automatic name by its equality with the
    // old text.
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setHelp(const QString &help)
{
    m_help = help;
    setToolTip(help);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, m_mode, width());
}

QSize ElidedLabel::sizeHint() const
{
    // The extra pixel leaves a little room, so that at its hinted width the text is not elided.
    return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A short text asks for no more than its own width: with a hint of 12 and "M…M" at 30, the
    // minimum is 12.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("M…M"))),
            fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::Text));
    const QString shown = shownText();
    painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextSingleLine, shown);
    // Without a help text the tooltip follows the elision at each paint, so resizing the label
    // adds or removes it. A help text set by setHelp() stays in place.
    if (m_help.isEmpty())
        setToolTip(shown == m_text ? QString() : m_text);
}

SegmentTabList::SegmentTabList(QWidget *parent) : QWidget(parent)
{
    installPaintedAccessibility();
}

SegmentButton::SegmentButton(const QString &title, QWidget *parent) : QToolButton(parent)
{
    installPaintedAccessibility();
    // A tab's selection and a choice's check both follow the button's checked state.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // These bits say which states changed, not their new values; the listener reads those from
        // the interface.
        QAccessible::State changed;
        changed.checked = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
    setText(menuTitle(title));
    // The raw title, because the button's text has its "&" doubled: "A & B" is stored there as "A
    // && B" and would be read out that way.
    setAccessibleName(title);
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SegmentButton::sizeHint() const
{
    // Measured with mnemonics on, so a doubled "&" counts as the single one that is drawn. A font
    // 12 high gives the minimum of 22, one 17 high gives 25.
    return {fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 20, std::max(22, fontMetrics().height() + 8)};
}

QSize SegmentButton::minimumSizeHint() const
{
    return sizeHint();
}

// The picker owns the buttons and the owner owns the group, so the owner should live as long as
// the picker for the choice to stay exclusive. No segment is checked here; that is left to the
// caller. An id of -1 would make QButtonGroup assign one of its own.
QButtonGroup *addSegmentRow(QWidget *picker, const QList<std::pair<QString, int>> &segments, QObject *owner)
{
    QHBoxLayout *row = rowLayout(picker, 0);
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (const auto &[title, id] : segments) {
        auto *segment = new SegmentButton(title, picker);
        segment->setAccessibleName(title);
        // Widens the constructor's TabFocus, so that a click moves the keyboard focus to the
        // segment as well.
        segment->setFocusPolicy(Qt::StrongFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(segment);
        group->addButton(segment, id);
    }
    return group;
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    const ViewColors colors = ViewColors::from(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixels centre the one-pixel outline on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    QColor fill = Qt::transparent;
    QColor title = isEnabled() ? colors.primaryText : colors.tertiaryText;
    // The chosen state wins over pressed, and pressed over hovered. The title colour is derived
    // from the final fill, so it also suits the muted fill of a disabled chosen segment.
    if (isChecked()) {
        fill = isEnabled() ? colors.accentFill : mixColors(colors.accentFill, colors.chrome, 0.45);
        title = labelOn(fill);
    } else if (isDown()) {
        fill = withAlpha(colors.primaryText, 0.16);
    } else if (underMouse() && isEnabled()) {
        fill = withAlpha(colors.primaryText, 0.08);
    }
    painter.setPen(QPen(isChecked() ? fill : colors.hairline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 5, 5);
    if (hasFocus()) {
        // On the chosen segment's accent fill an accent ring would not show: it takes the title's colour.
        painter.setPen(QPen(isChecked() ? title : colors.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.setPen(title);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8, Qt::TextShowMnemonic));
}

IconTextLine::IconTextLine(const QFont &font, QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    auto *row = rowLayout(this, 6);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(font);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

FieldBox::FieldBox(QWidget *parent) : QWidget(parent) {}

void FieldBox::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    update();
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    const double width = m_focused ? 1.5 : 1.0;
    // Insets by half the pen so that the whole stroke lies inside the widget: 0.75 for the focused
    // width of 1.5.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setBrush(colors.canvas);
    painter.setPen(QPen(m_focused ? withAlpha(colors.accent, 0.85) : withAlpha(colors.primaryText, 0.14), width));
    painter.drawRoundedRect(box, 6, 6);
}

PopupPanel::PopupPanel(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    // Closing just hides the panel, so the same one can be opened again; its parent deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void PopupPanel::openBelow(const QWidget *anchor)
{
    // Sized before it is placed, because centring and the screen limits below use the panel's
    // width and height.
    adjustSize();
    QPoint position = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height() + 4));
    // Keep it on the screen the anchor is on.
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower, which std::clamp does
        // not allow; a panel wider than the screen starts at its left edge. With an area from 0 to
        // 1919 and a panel 300 wide, x ends at 1619 at most.
        position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - width())));
        // With no room below, the panel goes above the anchor with the same gap of 4.
        if (position.y() + height() > area.bottom())
            position.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
    }
    move(position);
    show();
    // The first control takes the keyboard, so the panel works without the mouse.
    for (QWidget *child : findChildren<QWidget *>()) {
        // StrongFocus and WheelFocus contain the TabFocus bit, so this test matches them too.
        if (child->focusPolicy() & Qt::TabFocus) {
            child->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
}

void PopupPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Tied to hiding rather than closing, so a click outside, Escape and a call to hide() are all
    // reported.
    emit closed();
}

void PopupPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewColors colors = ViewColors::from(palette());
    painter.fillRect(rect(), colors.chrome);
    painter.setPen(colors.hairline);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

BusyIndicator::BusyIndicator(int side, QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(side, side);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees make a full turn, which at 80 ms a step takes 960 ms.
        m_step = (m_step + 1) % 12;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    painter.setPen(QPen(colors.secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt counts angles in sixteenths of a degree, anticlockwise, so the negative start turns the
    // arc clockwise. At step 3 it starts at -90 degrees and spans 270, leaving a quarter open.
    painter.drawArc(box, -m_step * 30 * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer runs just while the indicator is shown, so a hidden one causes no wakeups.
    m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

SymbolButton::SymbolButton(Symbol symbol, const QString &toolTip, QWidget *parent)
    : QToolButton(parent), m_symbol(symbol)
{
    setAutoRaise(true);
    setToolTip(toolTip);
    // The button shows an icon without text, so the tooltip also serves as its name for a screen
    // reader.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    refreshIcon();
}

void SymbolButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcon();
}

void SymbolButton::refreshIcon()
{
    // The colour is baked into the icon, which is why a palette change has to build a new one.
    setIcon(symbolIcon(m_symbol, ViewColors::from(palette()).secondaryText, 14));
}

LinkButton::LinkButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LinkButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize LinkButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 4, fontMetrics().height() + 2};
}

QSize LinkButton::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")), fontMetrics().height() + 2};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewColors colors = ViewColors::from(palette());
    // An invalid colour, the state before setColor(), falls back to the theme's text colour; while
    // pressed, the accent replaces either.
    QColor color = m_color.isValid() ? m_color : colors.primaryText;
    if (isDown())
        color = colors.accent;
    painter.setPen(color);
    const QRect box = rect().adjusted(2, 0, -2, 0);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, box.width()));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(colors.accent, 0.7), 1.2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 3, 3);
    }
}

// Queues the render so that it runs after the current event is fully handled, when it may replace
// the view's children. The view is the call's context, so the call is dropped if the view is
// destroyed first; whatever the function captures by reference must still exist when it runs.
void renderAfterThemeChange(QWidget &view, QEvent &event, const std::function<void()> &render)
{
    if (event.type() != QEvent::PaletteChange && event.type() != QEvent::StyleChange)
        return;
    QMetaObject::invokeMethod(&view, render, Qt::QueuedConnection);
}

void fillWithChrome(QWidget &widget)
{
    // Names a palette role rather than a colour, so the fill follows later palette changes.
    widget.setBackgroundRole(QPalette::Window);
    widget.setAutoFillBackground(true);
}

void fillWithCanvas(QWidget &widget)
{
    widget.setBackgroundRole(QPalette::Base);
    widget.setAutoFillBackground(true);
}

// The parent owns the button; the caller adds it to a layout and connects its click.
QToolButton *feedbackFooterButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(QStringLiteral("Feedback"));
    button->setFont(viewFont(11));
    button->setAccessibleName(QStringLiteral("Send Feedback"));
    button->setToolTip(QStringLiteral("Send Feedback"));
    return button;
}

// Opens its own painter on the widget, so call it from that widget's paintEvent while no other
// painter is active on it.
void paintFaintGround(QWidget &widget, qreal opacity, qreal radius)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget.rect()), radius, radius);
    painter.fillPath(path, withAlpha(ViewColors::from(widget.palette()).primaryText, opacity));
}

PaintedBox::PaintedBox(Ground ground, QWidget *parent) : QWidget(parent), m_ground(ground) {}

void PaintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Called without a check, so the box needs a ground that can be called; the painter is already
    // open on the box.
    m_ground(painter, *this);
}

FaintCard::FaintCard(QWidget *parent, qreal opacity, qreal radius)
    : QWidget(parent), m_opacity(opacity), m_radius(radius)
{
}

void FaintCard::paintEvent(QPaintEvent *)
{
    paintFaintGround(*this, m_opacity, m_radius);
}

} // namespace brindlemoor
