/*
 * Reads and rewrites Qt's focus chain, which is a ring: each walk starts at one widget and ends on
 * reaching it again. A Tab stop here takes Tab focus and has no focus proxy.
 */
#include "Theme/FocusOrder.h"

#include <QList>
#include <QWidget>

namespace brindlemoor {

void placeTabStopsWherePartStands(QWidget &part)
{
    QList<QWidget *> stops;
    QWidget *previous = nullptr;
    // In the ring A, B, part, c, d the walk back meets B, A, d, c: B becomes `previous`, and
    // prepending restores the order c, d.
    for (QWidget *widget = part.previousInFocusChain(); widget != &part; widget = widget->previousInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
            continue;
        if (part.isAncestorOf(widget))
            stops.prepend(widget);
        else if (!previous)
            previous = widget;
    }
    if (previous)
        placeTabStopsAfter(previous, stops);
}

QList<QWidget *> tabStopsOf(QWidget &part)
{
    QList<QWidget *> stops;
    QWidget *widget = &part;
    // The body runs before the test so that the part itself is considered too.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
            && (widget == &part || part.isAncestorOf(widget)))
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != &part);
    return stops;
}

QWidget *placeTabStopsAfter(QWidget *previous, const QList<QWidget *> &stops)
{
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(previous, stop);
        // Each stop becomes the anchor of the next; with a fixed anchor the stops would end up
        // reversed.
        previous = stop;
    }
    return previous;
}

void focusFirstTabStopIfNone(QWidget &window)
{
    if (!window.isActiveWindow() || window.focusWidget())
        return;
    for (QWidget *widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isEnabled()
            && widget->isVisibleTo(&window)) {
            widget->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

} // namespace brindlemoor
