#include "Theme/WorkspaceHeaderBar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace brindlemoor {

WorkspaceHeaderBar::WorkspaceHeaderBar(QWidget *parent) : AppearanceAwareFillView(parent), m_row(new QHBoxLayout(this))
{
    setFillRole(ThemeRole::chrome);
    // The row, and one pixel below it for the divider.
    setFixedHeight(rowHeight + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setContentsMargins(14, 0, 14, 1);
    m_row->setSpacing(8);
}

void WorkspaceHeaderBar::paintEvent(QPaintEvent *event)
{
    AppearanceAwareFillView::paintEvent(event);
    const ThemeAppearance appearance = AppThemeColors::appearanceOf(palette());
    const QColor text = AppThemeColors::resolve(ThemeRole::primaryText, appearance);
    const QColor canvas = AppThemeColors::resolve(ThemeRole::canvas, appearance);
    // The text tone a little past halfway to the canvas, faded to 0.35: a divider that stays faint.
    auto mix = [](float a, float b) { return a * 0.55F + b * 0.45F; };
    const QColor divider = QColor::fromRgbF(mix(text.redF(), canvas.redF()), mix(text.greenF(), canvas.greenF()),
                                            mix(text.blueF(), canvas.blueF()), 0.35F);
    QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), divider);
}

} // namespace brindlemoor
