/*
 * Gives widgets a text colour by role, in a way that depends on their kind. A plain widget is
 * handed to setWidgetTextTone and not remembered, while an ElidedLabel is listed with its role.
 * The listed labels are coloured from the root's palette when one of them is set and again when
 * the event filter sees the root's palette or style change.
 */
#include "Theme/ThemedTextColors.h"

#include "Theme/SharedWidgets.h"

#include <QEvent>

#include <algorithm>

namespace brindlemoor {

ThemedTextColors::ThemedTextColors(QWidget *root) : QObject(root), m_root(root)
{
    root->installEventFilter(this);
}

void ThemedTextColors::set(QWidget *widget, QColor ViewColors::*role)
{
    // A plain widget follows its own palette; an elided label paints in a colour of its own.
    if (!qobject_cast<ElidedLabel *>(widget)) {
        setWidgetTextTone(*widget, role);
        return;
    }
    const auto known = std::find_if(m_widgets.begin(), m_widgets.end(),
                                    [widget](const auto &entry) { return entry.first == widget; });
    if (known != m_widgets.end())
        known->second = role;
    else
        m_widgets.append({widget, role});
    apply();
}

bool ThemedTextColors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        apply();
    return QObject::eventFilter(watched, event);
}

void ThemedTextColors::apply()
{
    const ViewColors colors = ViewColors::from(m_root->palette());
    for (const auto &[widget, role] : std::as_const(m_widgets)) {
        // The list holds guarded pointers, so a label deleted since it was set reads as null and
        // is passed over.
        if (!widget)
            continue;
        if (auto *elided = qobject_cast<ElidedLabel *>(widget.data()))
            elided->setColor(colors.*role);
    }
}

} // namespace brindlemoor
