/*
 * Draws a CI state as one coloured symbol, and fills an otherwise empty area with a symbol over a
 * short text. A state is turned into symbol, colour and label by one static lookup, which the
 * badge uses both for painting and for its tooltip. The badge reads its colours anew at every
 * paint, while the placeholder stores a coloured pixmap and text colour in its labels, so a
 * palette change means a repaint for the first and a refresh for the second.
 */
#include "Hosting/PullRequestBadges.h"

#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace brindlemoor {

CIStateBadge::CIStateBadge(std::optional<CICheckState> state, int size, QWidget *parent)
    : QWidget(parent), m_state(state), m_size(size)
{
    // With a fixed policy the layout gives the badge exactly its size hint, so it neither
    // stretches nor shrinks.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    describe();
}

void CIStateBadge::setState(std::optional<CICheckState> state)
{
    if (state == m_state)
        return;
    m_state = state;
    describe();
    // The size hint switches between zero and m_size when a state appears or goes away, so the
    // layout has to ask for it again; update() alone would only repaint the old area.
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
    // Reached by the neutral state, which breaks out of the switch.
    return {QStringLiteral("minus.circle.fill"), colors.secondaryText, QStringLiteral("Checks neutral or skipped")};
}

void CIStateBadge::paint(QPainter &painter, const QRect &box, std::optional<CICheckState> state, int size,
                         const ViewColors &colors)
{
    if (!state)
        return;
    const CIStateLook shown = look(*state, colors);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Centres the symbol with integer division: a box at x 0 and 20 wide with size 12 puts it at x
    // 4. A box smaller than the symbol gives a negative offset, so the symbol then extends past
    // the box.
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
    // Comes last because the height computed there depends on the font, word wrap and width limit
    // set above.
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
    // The colours are baked into the pixmap and the label here, so this has to run again after
    // each palette change as well as for a new symbol.
    const ViewColors colors = ViewColors::from(palette());
    m_icon->setPixmap(windowSymbolPixmap(m_symbol, colors.secondaryText, 28, devicePixelRatioF()));
    setWidgetTextColor(*m_text, colors.secondaryText);
}

} // namespace brindlemoor
