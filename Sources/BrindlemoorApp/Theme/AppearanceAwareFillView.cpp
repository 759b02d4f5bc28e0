/*
 * Stores just the role: the setter and any palette or style change schedule a repaint, and
 * paintEvent() works out the colour from the widget's own palette, so there is no stored colour to
 * go stale.
 */
#include "Theme/AppearanceAwareFillView.h"

#include <QEvent>
#include <QPainter>

namespace brindlemoor {

AppearanceAwareFillView::AppearanceAwareFillView(QWidget *parent) : QWidget(parent) {}

void AppearanceAwareFillView::setFillRole(std::optional<ThemeRole> role)
{
    if (role == m_fillRole)
        return;
    m_fillRole = role;
    update();
}

void AppearanceAwareFillView::paintEvent(QPaintEvent *)
{
    if (!m_fillRole)
        return;
    QPainter(this).fillRect(rect(), AppThemeColors::resolve(*m_fillRole, AppThemeColors::appearanceOf(palette())));
}

void AppearanceAwareFillView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

} // namespace brindlemoor
