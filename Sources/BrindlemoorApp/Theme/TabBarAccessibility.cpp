/*
 * Presents a tab bar to assistive tools as a list of page tabs followed by its scroll buttons. The
 * factory answers Qt's request for a bar's interface with one that creates a part per tab on
 * demand, registers it with Qt and deletes it when it goes itself. Parts hold a place in the bar
 * rather than a copy of its data, so texts, rectangles and states are read live at each query, and
 * pressing a part switches the bar to that place.
 */
#include "Theme/TabBarAccessibility.h"

#include "Theme/ItemViewAccessibility.h"
#include "Theme/PartAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

namespace brindlemoor {

namespace {

// One tab of a bar, by its place.
class TabAccessible final : public WidgetPartAccessible, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar *bar, int index) : m_bar(bar), m_index(index) {}

    // A part can outlast its tab or the whole bar: the guarded pointer turns null with the bar,
    // and the place may lie past the end once tabs are removed. The other methods that read the
    // bar check this first.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString name = m_bar->accessibleTabName(m_index);
            return name.isEmpty() ? withoutMnemonic(m_bar->tabText(m_index)) : name;
        }
        case QAccessible::Description:
            return m_bar->tabToolTip(m_index);
        case QAccessible::Help:
            return m_bar->tabWhatsThis(m_index);
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Tab rectangles are relative to the bar, while accessibility wants screen coordinates.
        const QRect box = m_bar->tabRect(m_index);
        return box.isEmpty() ? QRect() : QRect(m_bar->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invisible = true;
            return state;
        }
        const bool current = m_bar->currentIndex() == m_index;
        state.invisible = !m_bar->isTabVisible(m_index) || !showsOnScreen(m_bar, rect());
        state.disabled = !m_bar->isTabEnabled(m_index);
        state.focusable = true;
        state.selectable = true;
        // The current tab is selected; it is focused only while its bar has the focus.
        state.selected = current;
        state.focused = current && m_bar->hasFocus();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base, at another address than the
        // object's start, and the void pointer carries no type to correct that later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QWidget *ownerWidget() const override { return m_bar; }

private:
    // Removes one ampersand and resumes the search after the character that moved into its place,
    // so the second of a pair survives: "A && &B" becomes "A & B".
    static QString withoutMnemonic(QString text)
    {
        // "&&" is an ampersand; a lone "&" marks the mnemonic.
        for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0; at = text.indexOf(QLatin1Char('&'), at + 1))
            text.remove(at, 1);
        return text;
    }

    QPointer<QTabBar> m_bar;
    // A place, not an identity: after tabs are moved, the part describes whichever tab now stands
    // there.
    const int m_index;
};

// The bar: its tabs, then its two scroll buttons.
class TabBarAccessible final : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarAccessible() override
    {
        // The parts belong to Qt's registry and are known here by id, so they have to be deleted
        // through it.
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] QTabBar *bar() const { return static_cast<QTabBar *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        // The bar reads as its current tab.
        if (kind == QAccessible::Name) {
            // An empty bar has current index -1, for which there is no child, and the name is then
            // empty.
            QAccessibleInterface *current = child(bar()->currentIndex());
            return current ? current->text(kind) : QString();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return bar()->count() + int(scrollButtons().size()); }
    QAccessibleInterface *child(int at) const override
    {
        const int tabs = bar()->count();
        if (at < 0)
            return nullptr;
        // Places past the tabs are the scroll buttons: with three tabs and both buttons, 3 is left
        // and 4 is right. Those are real widgets, so Qt supplies their interfaces.
        if (at >= tabs) {
            const QList<QWidget *> buttons = scrollButtons();
            return at - tabs < buttons.size() ? QAccessible::queryAccessibleInterface(buttons.at(at - tabs)) : nullptr;
        }
        // Fills the list in order up to the wanted place, so that entry n stands for tab n.
        // Entries are kept when tabs go, and serve again if the bar grows back.
        while (m_tabs.size() <= at)
            m_tabs.append(QAccessible::registerAccessibleInterface(new TabAccessible(bar(), int(m_tabs.size()))));
        return QAccessible::accessibleInterface(m_tabs.at(at));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Parts have no object to be found by, so the search compares interfaces; this relies on
        // child() returning the same one for a place each time.
        for (int at = 0, count = childCount(); at < count; ++at)
            if (this->child(at) == child)
                return at;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int at = 0, count = childCount(); at < count; ++at) {
            QAccessibleInterface *part = child(at);
            // Hidden parts are passed over, so they do not answer for a point.
            if (part && !part->state().invisible && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // Keyboard focus sits on the bar's widget, so it is reported as being on the current tab,
        // in line with that tab's focused state.
        if (bar()->hasFocus())
            return child(bar()->currentIndex());
        return QAccessibleWidget::focusChild();
    }

private:
    // Found by the names Qt gives them.
    [[nodiscard]] QList<QWidget *> scrollButtons() const
    {
        // A button that is not found is left out, and a later one moves up a place.
        QList<QWidget *> buttons;
        for (const char *name : {"ScrollLeftButton", "ScrollRightButton"})
            if (auto *button = bar()->findChild<QToolButton *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
                buttons.append(button);
        return buttons;
    }

    // Mutable because child() is const yet creates parts on first request.
    mutable QList<QAccessible::Id> m_tabs;
};

// Qt asks with the object's class name and then those of its base classes, so subclasses of the
// bar arrive here too. Null leaves the object to other factories.
QAccessibleInterface *tabBarFactory(const QString &className, QObject *object)
{
    // Keyed on the class name Qt's own interface is, so that ours comes first.
    return className == QLatin1String("QTabBar") ? new TabBarAccessible(static_cast<QTabBar *>(object)) : nullptr;
}

} // namespace

// Call before bars are first queried: Qt keeps the interface it has already made for an object.
void installTabBarAccessibility()
{
    installAccessibleFactoryOnce<tabBarFactory>();
}

} // namespace brindlemoor
