/*
 * Gives accessible names to scroll bars and tool buttons that have none, through an event filter
 * on the application that sees widgets as they are polished. nameGeneratedControls() installs the
 * accessibility for item views, tab bars and viewports, then the filter, and last runs name() over
 * the widgets that already exist.
 */
#include "Theme/ControlNames.h"

#include "Theme/ItemViewAccessibility.h"
#include "Theme/TabBarAccessibility.h"
#include "Theme/ViewportAccessibility.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

namespace brindlemoor {

namespace {

// The nearest owner with a name: a scroll bar sits in a container inside its scroll area.
QString ownerName(const QWidget *widget)
{
    for (const QWidget *owner = widget->parentWidget(); owner; owner = owner->parentWidget())
        if (!owner->accessibleName().isEmpty())
            return owner->accessibleName();
    return {};
}

// A vertical bar under an owner named "Files" becomes "Files Vertical Scroll Bar"; with no named
// owner the name stands alone.
QString withOwner(const QWidget *widget, const QString &name)
{
    const QString owner = ownerName(widget);
    return owner.isEmpty() ? name : owner + QLatin1Char(' ') + name;
}

void name(QWidget *widget)
{
    // A name already there is kept, so a widget may pass through here more than once, by the
    // filter and by the sweep.
    if (!widget->accessibleName().isEmpty())
        return;
    if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
        bar->setAccessibleName(withOwner(
            bar, bar->orientation() == Qt::Vertical ? QStringLiteral("Vertical Scroll Bar")
                                                    : QStringLiteral("Horizontal Scroll Bar")));
        return;
    }
    auto *button = qobject_cast<QToolButton *>(widget);
    if (!button)
        return;
    if (qobject_cast<QToolBar *>(button->parentWidget()) &&
        button->objectName() == QLatin1String("qt_toolbar_ext_button")) {
        button->setAccessibleName(QStringLiteral("More Toolbar Items"));
    } else if (auto *field = qobject_cast<QLineEdit *>(button->parentWidget())) {
        // The field's clear button, and any icon action that has no text of its own.
        const QAction *action = button->defaultAction();
        const QString text = action ? action->text() : QString();
        // The placeholder stands in for a field that has no accessible name.
        const QString fieldName =
            field->accessibleName().isEmpty() ? field->placeholderText() : field->accessibleName();
        const bool clears = action && action->objectName() == QLatin1String("_q_qlineeditclearaction");
        // The action's own text wins. Without it, in a field named "Search", the clear button
        // becomes "Clear Search" and another button just "Search".
        button->setAccessibleName(!text.isEmpty() ? text : clears ? QStringLiteral("Clear ") + fieldName : fieldName);
    }
}

class ControlNamer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            name(static_cast<QWidget *>(watched));
        // False lets the widget go on to be polished as usual.
        return false;
    }
};

} // namespace

void nameGeneratedControls()
{
    static ControlNamer *namer = nullptr;
    // Before the application object exists this returns with `namer` still null, so a later call
    // can do the work.
    if (namer || !qApp)
        return;
    installItemViewAccessibility();
    installTabBarAccessibility();
    installViewportAccessibility();
    namer = new ControlNamer(qApp);
    qApp->installEventFilter(namer);
    // Controls polished before the filter came.
    for (QWidget *widget : QApplication::allWidgets())
        name(widget);
}

} // namespace brindlemoor
