/*
 * Paints the buttons of the stash screen by hand instead of through the widget style. Each
 * paintEvent() asks look() for the colours of a role and state, taken from the current palette,
 * and passes them to paintStashButtonFace(), which draws fill, border, focus ring and text in that
 * order. No colours are cached, so a change of hover, press or palette takes effect with the next
 * repaint.
 */
#include "Stash/StashActionButton.h"

#include "Theme/ViewTheme.h"
#include "Theme/MenuText.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brindlemoor {

namespace {

// The paddings count for one side; sizeHint() doubles them.
struct Metrics {
    double font;
    double horizontal;
    double vertical;
    double radius;
};

Metrics metrics(StashButtonSize size)
{
    return size == StashButtonSize::regular ? Metrics{12, 11, 5.5, 7} : Metrics{11.5, 9, 4, 6};
}

void paintRounded(QPainter &painter, const QRectF &box, double radius, const QColor &fill, const QColor &border)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // Stroked inside the edge.
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide straddles its path, so the path moves in by half of that and the stroke stays
    // within the box. The radius shrinks by the same half, 7 to 6.5, which keeps both curves
    // concentric.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace

void paintStashButtonFace(QWidget &button, const StashButtonLook &look, double radius, const QString &text,
                          int textFlags)
{
    QPainter painter(&button);
    // The opacity covers everything drawn after it, so fill, border and label fade together and a
    // look needs no disabled variant.
    painter.setOpacity(button.isEnabled() ? 1 : 0.42);
    paintRounded(painter, QRectF(button.rect()), radius, look.fill, look.border);
    // The brush is still Qt::NoBrush from paintRounded(); with a fill set, the ring would cover
    // the face.
    if (button.hasFocus()) {
        painter.setPen(QPen(withAlpha(ViewColors::from(button.palette()).accent, 0.7), 1.5));
        painter.drawRoundedRect(QRectF(button.rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter.setFont(button.font());
    painter.setPen(look.label);
    painter.drawText(button.rect(), textFlags, text);
}

// The text is drawn with Qt::TextShowMnemonic, where a single '&' marks a shortcut, so a title
// such as "Create Branch & Pop" goes through menuTitle() first. The accessible name takes the
// title as it is.
StashActionButton::StashActionButton(const QString &title, StashButtonRole role, StashButtonSize size, QWidget *parent)
    : StashHoverButton(menuTitle(title), parent), m_role(role), m_size(size)
{
    setFont(viewFont(metrics(size).font, QFont::Medium));
    setAccessibleName(title);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

StashActionButton::Look StashActionButton::look(StashButtonRole role, bool hovered, bool pressed, const ViewColors &colors)
{
    const QColor &accent = colors.accentFill;
    const QColor &primaryLabel = colors.primaryText;
    const QColor &red = colors.red;
    // Press wins over hover: a primary button that is both gets a fill alpha of 0.82, not 0.92.
    // The borders below look at hover alone.
    const auto pick = [&](double normal, double hover, double press) {
        return pressed ? press : hovered ? hover : normal;
    };
    const QColor white(Qt::white);
    switch (role) {
    case StashButtonRole::primary:
        return {labelOn(accent), withAlpha(accent, pick(1, 0.92, 0.82)), withAlpha(white, hovered ? 0.28 : 0.18)};
    case StashButtonRole::secondary:
        return {primaryLabel, withAlpha(primaryLabel, pick(0.065, 0.11, 0.14)),
                withAlpha(primaryLabel, hovered ? 0.24 : 0.14)};
    case StashButtonRole::destructive:
        return {red, withAlpha(red, pick(0.12, 0.21, 0.28)), withAlpha(red, hovered ? 0.5 : 0.3)};
    case StashButtonRole::destructiveProminent:
        return {labelOn(colors.destructiveFill), withAlpha(colors.destructiveFill, pick(1, 0.92, 0.82)),
                withAlpha(white, hovered ? 0.28 : 0.18)};
    }
    return {};
}

QSize StashActionButton::sizeHint() const
{
    const Metrics m = metrics(m_size);
    const QFontMetricsF fm(font());
    // Measured with the mnemonic flag the painting uses, so a shortcut marker adds no width.
    // Rounding up keeps fractions from clipping: a text 60.3 wide at the regular size gives 60.3 +
    // 22 = 82.3, hence 83.
    return QSize(static_cast<int>(std::ceil(fm.size(Qt::TextShowMnemonic, text()).width() + 2 * m.horizontal)),
                 static_cast<int>(std::ceil(fm.height() + 2 * m.vertical)));
}

void StashActionButton::paintEvent(QPaintEvent *)
{
    const bool enabled = isEnabled();
    const Look shown = look(m_role, enabled && isHovered(), enabled && isDown(), ViewColors::from(palette()));
    paintStashButtonFace(*this, shown, metrics(m_size).radius, text(),
                         Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic);
}

StashActionMenuButton::StashActionMenuButton(const QString &glyph, const QString &helpText, QWidget *parent)
    : StashHoverButton(parent), m_glyph(glyph)
{
    setToolTip(helpText);
    setAccessibleName(helpText);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(viewFont(12, QFont::DemiBold));
}

void StashActionMenuButton::paintEvent(QPaintEvent *)
{
    // The secondary role's label is the primary text colour the glyph is drawn in.
    const StashButtonLook shown =
        StashActionButton::look(StashButtonRole::secondary, isHovered(), false, ViewColors::from(palette()));
    // The pressed state is passed as false above, so this face has resting and hover colours but
    // none for a press. Its flags leave out the mnemonic handling, and the glyph is drawn
    // literally.
    paintStashButtonFace(*this, shown, 7, m_glyph, Qt::AlignCenter);
}

} // namespace brindlemoor
