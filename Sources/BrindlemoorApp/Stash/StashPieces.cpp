#include "Stash/StashPieces.h"

#include "Theme/ViewTheme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QBoxLayout>
#include <QPainter>

#include <cmath>

namespace brindlemoor {

StashPill::StashPill(Tone tone, const QFont &font, double horizontalPadding, double verticalPadding, double radius,
                     bool capsule, QWidget *parent)
    : QWidget(parent), m_tone(tone), m_horizontal(horizontalPadding), m_vertical(verticalPadding), m_radius(radius),
      m_capsule(capsule)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StashPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize StashPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text) + 2 * m_horizontal)),
            static_cast<int>(std::ceil(metrics.height() + 2 * m_vertical))};
}

QSize StashPill::minimumSizeHint() const
{
    // A long branch name gives way in the middle rather than pushing the row out.
    const QSize hint = sizeHint();
    return m_shrinks ? QSize(std::min(hint.width(), 60), hint.height()) : hint;
}

void StashPill::paintEvent(QPaintEvent *)
{
    const ViewColors colors = ViewColors::from(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double radius = m_capsule ? box.height() / 2 : m_radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tone == Tone::accent ? withAlpha(colors.accent, 0.14) : withAlpha(colors.primaryText, 0.065));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(m_tone == Tone::accent ? colors.accent : colors.secondaryText);
    const QRectF inner = box.adjusted(m_horizontal, 0, -m_horizontal, 0);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(m_text, Qt::ElideMiddle, inner.width()));
}

StashWrappingRow::StashWrappingRow(QWidget *leading, QWidget *trailing, int wideFrom, QWidget *parent)
    : QWidget(parent), m_row(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_wideFrom(wideFrom)
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(leading, 1);
    m_row->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void StashWrappingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction direction = width() < m_wideFrom ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_row->direction() != direction) {
        m_row->setDirection(direction);
        // The parent lays out again for the new height once this pass is over.
        updateGeometry();
        QMetaObject::invokeMethod(this, [this] { updateGeometry(); }, Qt::QueuedConnection);
    }
}

void setStashTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QString stashFullDate(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

QString pathFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

std::optional<QString> pathDirectory(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    return path.left(slash);
}

} // namespace brindlemoor
