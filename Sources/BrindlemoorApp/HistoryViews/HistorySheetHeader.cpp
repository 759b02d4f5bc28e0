#include "HistoryViews/HistorySheetHeader.h"

#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

constexpr int glyphSide = 18;

} // namespace

HistorySheetHeader::HistorySheetHeader(Symbol symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
{
    auto *row = rowLayout(this, 10, {14 + glyphSide + 10, 10, 14, 10});
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new ElidedLabel(Qt::ElideRight, this);
    m_title->setFont(viewFont(13, QFont::DemiBold));
    m_subtitle = new ElidedLabel(Qt::ElideMiddle, this);
    m_subtitle->setFont(viewFont(11));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(10);
    row->addLayout(m_trailing);
    setWidgetTextTone(*m_title, &ViewColors::primaryText);
    setWidgetTextTone(*m_subtitle, &ViewColors::secondaryText);
}

void HistorySheetHeader::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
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
    paintSymbol(painter, m_symbol, QRectF(14, (height() - glyphSide) / 2.0, glyphSide, glyphSide), colors.secondaryText);
}

} // namespace brindlemoor
