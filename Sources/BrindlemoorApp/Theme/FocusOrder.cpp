#include "Theme/FocusOrder.h"

#include <QList>
#include <QWidget>

namespace brindlemoor {

void placeTabStopsWherePartStands(QWidget &part)
{
    QList<QWidget *> stops;
    QWidget *previous = nullptr;
    for (QWidget *widget = part.previousInFocusChain(); widget != &part; widget = widget->previousInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
            continue;
        if (part.isAncestorOf(widget))
            stops.prepend(widget);
        else if (!previous)
            previous = widget;
    }
    if (!previous)
        return;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

} // namespace brindlemoor
