#pragma once
// What a part a widget paints (a tab, a cell, a line) answers to a screen reader before its own
// texts, box and state: it stands for no object and has no children, and its texts are read only.
// And the one way our interfaces' factories are installed.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>
#include <QWindow>

namespace brindlemoor {

class LeafAccessible : public QAccessibleInterface {
public:
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
};

// A leaf whose parent is the widget that paints it, in that widget's window; none once it is gone.
class WidgetPartAccessible : public LeafAccessible {
public:
    QWindow *window() const override
    {
        const QWidget *widget = ownerWidget();
        return widget ? widget->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        QWidget *widget = ownerWidget();
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

protected:
    [[nodiscard]] virtual QWidget *ownerWidget() const = 0;
};

// Installs `factory` with Qt's accessibility on the first call; later calls do nothing.
template <QAccessible::InterfaceFactory factory>
void installAccessibleFactoryOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace brindlemoor
