#include "Theme/ViewportAccessibility.h"
#include "Theme/PartAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace brindlemoor {

namespace {

class ViewportAccessible final : public QAccessibleWidget {
public:
    explicit ViewportAccessible(QWidget *viewport) : QAccessibleWidget(viewport, QAccessible::Client) {}

    QAccessible::State state() const override
    {
        // A viewport's focus proxy is its scroll area, so it "has the focus" whenever the area has:
        // the reader would hear two focused objects.
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = state.focused && QApplication::focusWidget() == widget();
        return state;
    }
};

QAccessibleInterface *viewportFactory(const QString &className, QObject *object)
{
    // Plain widgets reach this name only when nothing has claimed them earlier.
    if (className != QLatin1String("QWidget") || object->objectName() != QLatin1String("qt_scrollarea_viewport") ||
        !qobject_cast<QAbstractScrollArea *>(object->parent()))
        return nullptr;
    return new ViewportAccessible(static_cast<QWidget *>(object));
}

} // namespace

void installViewportAccessibility()
{
    installAccessibleFactoryOnce<viewportFactory>();
}

} // namespace brindlemoor
