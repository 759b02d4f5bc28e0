/*
 * Paints three kinds of button by hand: a filled action button, an identity button with a monogram
 * beside a name and email, and a row for choosing a profile. Each takes its colours from its own
 * palette while painting, so no colours are stored. The size hints are built from the same margins
 * and gaps that the paint methods use, so a change to one has to be made in the other as well.
 */
#include "CommitViews/ComposerControls.h"

#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"
#include "Theme/AppTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <QStyleOptionFocusRect>

namespace brindlemoor {

namespace {

// The ring is inset by half its 1.5 pen width, so the whole stroke stays inside the widget instead
// of being clipped at its edge.
void paintFocusRing(QPainter &painter, const QWidget &widget, const ViewColors &colors, double radius)
{
    if (!widget.hasFocus())
        return;
    painter.setPen(QPen(withAlpha(colors.accent, 0.7), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(widget.rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}

// With an outline, the ellipse shrinks by half a pixel so that the 1 pixel line stays within
// `circle`. The painter's pen, brush and font are left changed, so callers set their own before
// drawing further text.
void paintMonogram(QPainter &painter, const QRectF &circle, const QString &initials, const QFont &font,
                   const ViewColors &colors, bool outlined)
{
    painter.setPen(outlined ? QPen(withAlpha(colors.primaryText, 0.14), 1) : QPen(Qt::NoPen));
    painter.setBrush(withAlpha(colors.secondaryText, 0.24));
    painter.drawEllipse(outlined ? circle.adjusted(0.5, 0.5, -0.5, -0.5) : circle);
    painter.setFont(font);
    painter.setPen(colors.secondaryText);
    painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initials);
}

} // namespace

CommitActionButton::CommitActionButton(QWidget *parent) : QPushButton(parent)
{
    setFont(viewFont(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
}

QSize CommitActionButton::sizeHint() const
{
    // Adds 14 on each side of the label, and 4 above and below it with a least height of 24: a
    // label 60 wide and 20 high asks for 88 by 28.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 28, std::max(24, metrics.height() + 8)};
}

void CommitActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An enabled button is filled with the accent, fainter while pressed; a disabled one is only
    // an outline on the canvas colour.
    if (isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colors.accentFill, isDown() ? 0.78 : 1.0));
    } else {
        painter.setPen(QPen(colors.hairline, 1));
        painter.setBrush(colors.canvas);
    }
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(isEnabled() ? labelOn(colors.accentFill) : colors.secondaryText);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    // The focus ring lies inside the box and uses the text colour, since an accent ring would not
    // stand out from the accent fill.
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(colors.primaryText, 0.5), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
}

IdentityButton::IdentityButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Switch User Profile or edit Git Author Identity"));
    setAccessibleName(QStringLiteral("Git author identity"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Setting the same author again costs no layout or repaint. For a new one both updates are needed,
// because the preferred width depends on the texts and the monogram may change while the width
// does not.
void IdentityButton::setIdentity(const ShownAuthor &author)
{
    if (author == m_author)
        return;
    m_author = author;
    setAccessibleDescription(shownName() + QStringLiteral(", ") + shownEmail());
    updateGeometry();
    update();
}

// The size hint, the painting and the accessible description all go through this fallback, so they
// agree when the name is empty.
QString IdentityButton::shownName() const
{
    return m_author.name.isEmpty() ? QStringLiteral("No Git Name") : m_author.name;
}

QString IdentityButton::shownEmail() const
{
    return m_author.email.isEmpty() ? QStringLiteral("Configure identity…") : m_author.email;
}

// Besides the wider text it counts the gap of 9, the circle of 34 and a margin of 2 at each end. A
// text 100.3 wide is rounded up to 101 and gives 148; painting then puts the circle at 112 and
// leaves exactly 101 for the text.
QSize IdentityButton::sizeHint() const
{
    const QFontMetricsF name(viewFont(12, QFont::Medium));
    const QFontMetricsF email(viewFont(11.5));
    const double texts = std::max(name.horizontalAdvance(shownName()), email.horizontalAdvance(shownEmail()));
    return {static_cast<int>(std::ceil(texts)) + 9 + 34 + 4, 38};
}

// At this width of 103 the circle starts at 67 and the texts keep 56 pixels, from 2 to 58, so
// longer ones are elided.
QSize IdentityButton::minimumSizeHint() const
{
    return {34 + 9 + 60, 38};
}

void IdentityButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    const QRectF circle(width() - 34 - 2, (height() - 34) / 2.0, 34, 34);
    paintMonogram(painter, circle, m_author.initials, viewFont(12.5, QFont::Medium), colors, true);

    const QFont nameFont = viewFont(12, QFont::Medium);
    const QFont emailFont = viewFont(11.5);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF emailMetrics(emailFont);
    const double textRight = circle.left() - 9;
    const double textHeight = nameMetrics.height() + 1.5 + emailMetrics.height();
    // The two lines and the 1.5 gap between them are centred as one block, whatever the font's
    // height.
    const double top = (height() - textHeight) / 2;
    const QRectF nameBox(2, top, std::max(0.0, textRight - 2), nameMetrics.height());
    const QRectF emailBox(2, nameBox.bottom() + 1.5, nameBox.width(), emailMetrics.height());
    painter.setFont(nameFont);
    painter.setPen(colors.secondaryText);
    painter.drawText(nameBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(shownName(), Qt::ElideMiddle, nameBox.width()));
    painter.setFont(emailFont);
    painter.setPen(colors.tertiaryText);
    painter.drawText(emailBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     emailMetrics.elidedText(shownEmail(), Qt::ElideMiddle, emailBox.width()));
    paintFocusRing(painter, *this, colors, 6);
}

// The current profile is also named as such in the accessible description, because the checkmark
// is only painted.
ProfileRowButton::ProfileRowButton(const ShownAuthor &author, bool current, QWidget *parent)
    : QAbstractButton(parent), m_author(author), m_current(current)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(author.name);
    setAccessibleDescription(current ? author.email + QStringLiteral(", current identity") : author.email);
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProfileRowButton::sizeHint() const
{
    return {221, 30};
}

void ProfileRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewColors colors = ViewColors::from(palette());
    // The same fill marks hover and keyboard focus; this row draws no separate focus ring.
    if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.selectionUnfocused);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const QRectF circle(2, (height() - 22) / 2.0, 22, 22);
    paintMonogram(painter, circle, m_author.initials, viewFont(10, QFont::DemiBold), colors, false);
    const double checkWidth = m_current ? 20 : 0;
    // The current row keeps 20 pixels free for the checkmark. At the hinted width of 221 its texts
    // run from 32 to 197 and the mark from 203 to 215; in other rows the texts reach 217.
    const QRectF texts(circle.right() + 8, 2, std::max(0.0, width() - circle.right() - 8 - checkWidth - 4),
                       height() - 4);
    const QFont nameFont = viewFont(12, QFont::Medium);
    const QFont emailFont = viewFont(10.5);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF emailMetrics(emailFont);
    const double top = texts.top() + (texts.height() - nameMetrics.height() - 1 - emailMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(colors.primaryText);
    painter.drawText(QRectF(texts.left(), top, texts.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_author.name, Qt::ElideRight, texts.width()));
    painter.setFont(emailFont);
    painter.setPen(colors.secondaryText);
    painter.drawText(QRectF(texts.left(), top + nameMetrics.height() + 1, texts.width(), emailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, emailMetrics.elidedText(m_author.email, Qt::ElideRight, texts.width()));
    if (m_current)
        paintSymbol(painter, Symbol::checkmark, QRectF(width() - 18, (height() - 12) / 2.0, 12, 12), colors.accent);
}

} // namespace brindlemoor
