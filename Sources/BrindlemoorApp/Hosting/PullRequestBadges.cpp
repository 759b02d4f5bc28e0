#include "Hosting/PullRequestBadges.h"

#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

constexpr double pillHorizontalPadding = 5;
constexpr double pillVerticalPadding = 1.5;

// A pill reads as the text it shows, not as an empty filler.
QAccessibleInterface *pillAccessibleFactory(const QString &, QObject *object)
{
    if (auto *pill = qobject_cast<Pill *>(object))
        return new QAccessibleWidget(pill, QAccessible::StaticText);
    return nullptr;
}

} // namespace

Pill::Pill(const QString &text, const QColor &tint, QWidget *parent) : QWidget(parent), m_text(text), m_tint(tint)
{
    static const bool accessible = [] {
        QAccessible::installFactory(pillAccessibleFactory);
        return true;
    }();
    (void)accessible;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Pill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QFont Pill::font()
{
    return viewFont(9.5, QFont::DemiBold);
}

QSize Pill::sizeFor(const QString &text)
{
    const QFontMetricsF metrics(font());
    return {qCeil(metrics.horizontalAdvance(text) + 2 * pillHorizontalPadding),
            qCeil(metrics.height() + 2 * pillVerticalPadding)};
}

void Pill::paint(QPainter &painter, const QPoint &origin, const QString &text, const QColor &tint)
{
    const QRectF box(origin, sizeFor(text));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, withAlpha(tint, 0.14));
    painter.setFont(font());
    painter.setPen(tint);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

QSize Pill::sizeHint() const
{
    return sizeFor(m_text);
}

QSize Pill::minimumSizeHint() const
{
    return sizeHint();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize size = sizeFor(m_text);
    paint(painter, QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), m_text, m_tint);
}

CIStateBadge::CIStateBadge(std::optional<CICheckState> state, int size, QWidget *parent)
    : QWidget(parent), m_state(state), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    describe();
}

void CIStateBadge::setState(std::optional<CICheckState> state)
{
    if (state == m_state)
        return;
    m_state = state;
    describe();
    updateGeometry();
    update();
}

CIStateLook CIStateBadge::look(CICheckState state, const ViewColors &colors)
{
    switch (state) {
    case CICheckState::success:
        return {QStringLiteral("checkmark.circle.fill"), colors.green, QStringLiteral("Checks passed")};
    case CICheckState::failure:
        return {QStringLiteral("xmark.circle.fill"), colors.red, QStringLiteral("Checks failed")};
    case CICheckState::pending:
        return {QStringLiteral("clock.fill"), colors.orange, QStringLiteral("Checks running")};
    case CICheckState::neutral:
        break;
    }
    return {QStringLiteral("minus.circle.fill"), colors.secondaryText, QStringLiteral("Checks neutral or skipped")};
}

void CIStateBadge::paint(QPainter &painter, const QRect &box, std::optional<CICheckState> state, int size,
                         const ViewColors &colors)
{
    if (!state)
        return;
    const CIStateLook shown = look(*state, colors);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect target(box.x() + (box.width() - size) / 2, box.y() + (box.height() - size) / 2, size, size);
    painter.drawPixmap(target, windowSymbolPixmap(shown.symbol, shown.color, size, ratio));
}

QSize CIStateBadge::sizeHint() const
{
    return m_state ? QSize(m_size, m_size) : QSize(0, 0);
}

QSize CIStateBadge::minimumSizeHint() const
{
    return sizeHint();
}

void CIStateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_state, m_size, ViewColors::from(palette()));
}

void CIStateBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void CIStateBadge::describe()
{
    // The label does not depend on the colours, so any palette gives it.
    const QString label = m_state ? look(*m_state, ViewColors::from(palette())).label : QString();
    setToolTip(label);
    setAccessibleName(label);
}

PullRequestPlaceholder::PullRequestPlaceholder(const QString &symbol, const QString &text, QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("pullRequestPlaceholder"));
    fillWithCanvas(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addStretch(1);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFixedSize(28, 28);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_text->setObjectName(QStringLiteral("placeholderText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setFont(viewFont(12.5));
    m_text->setMaximumWidth(textWidthLimit);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setContent(symbol, text);
}

void PullRequestPlaceholder::setContent(const QString &symbol, const QString &text)
{
    m_symbol = symbol;
    m_text->setText(text);
    m_text->setAccessibleName(text);
    // Centred, the label gets its size hint, whose height is for one unwrapped line when the text is
    // wider than the limit: it needs the height of the lines it wraps into.
    m_text->setMinimumHeight(m_text->heightForWidth(std::min(textWidthLimit, m_text->sizeHint().width())));
    refreshSymbol();
}

QString PullRequestPlaceholder::text() const
{
    return m_text->text();
}

void PullRequestPlaceholder::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshSymbol();
}

void PullRequestPlaceholder::refreshSymbol()
{
    const ViewColors colors = ViewColors::from(palette());
    m_icon->setPixmap(windowSymbolPixmap(m_symbol, colors.secondaryText, 28, devicePixelRatioF()));
    setWidgetTextColor(*m_text, colors.secondaryText);
}

} // namespace brindlemoor
