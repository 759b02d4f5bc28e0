/*
 * Draws a sheet's header band, with a symbol painted directly on the widget, two lines of text
 * laid out beside it, and a trailing row that starts empty and sits at the right because the texts
 * take the spare width.
 */
#include "HistoryViews/HistorySheetHeader.h"

#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMargins>
#include <QPainter>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

constexpr int glyphSide = 18;
// The left margin is 14 + 18 + 10 = 42, which keeps the layout clear of the glyph that paintEvent
// draws from x 14 to 32, so change the two together.
constexpr QMargins margins{14 + glyphSide + 10, 10, 14, 10};
constexpr int lineSpacing = 1;
QFont titleFont()
{
    return viewFont(13, QFont::DemiBold);
}
QFont subtitleFont()
{
    return viewFont(11);
}

} // namespace

HistorySheetHeader::HistorySheetHeader(Symbol symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
{
    auto *row = rowLayout(this, 10, margins);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(lineSpacing);
    m_title = new ElidedLabel(Qt::ElideRight, this);
    m_title->setFont(titleFont());
    m_subtitle = new ElidedLabel(Qt::ElideMiddle, this);
    m_subtitle->setFont(subtitleFont());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(10);
    row->addLayout(m_trailing);
    setWidgetTextTone(*m_title, &ViewColors::primaryText);
    setWidgetTextTone(*m_subtitle, &ViewColors::secondaryText);
}

// Adds up the fonts, margins and spacing the constructor uses; the height of anything in the
// trailing row isn't counted.
int HistorySheetHeader::leastHeight()
{
    return margins.top() + QFontMetrics(titleFont()).height() + lineSpacing + QFontMetrics(subtitleFont()).height() +
           margins.bottom();
}

void HistorySheetHeader::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    // The label may elide what it shows, so the accessible name carries the full text.
    m_title->setAccessibleName(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setAccessibleName(subtitle);
}

void HistorySheetHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewColors colors = ViewColors::from(palette());
    painter.fillRect(rect(), mixColors(colors.chrome, colors.canvas, 0.5));
    painter.setRenderHint(QPainter::Antialiasing);
    // Dividing by 2.0 keeps the half pixel at odd heights: at 51, y is 16.5.
    paintSymbol(painter, m_symbol, QRectF(14, (height() - glyphSide) / 2.0, glyphSide, glyphSide), colors.secondaryText);
}

} // namespace brindlemoor
