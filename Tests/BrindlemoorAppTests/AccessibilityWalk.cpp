/*
 * Walks the accessibility tree Qt offers for a widget and gathers what a screen reader would get
 * wrong as lines of text. Recursive walks start at the root's interface and carry the path, the
 * depth or the hidden state down to the children. The item view walk finds its views as widgets
 * instead and asks just their direct accessible children. Caps on depth and on children per node
 * keep large trees affordable, so what lies beyond a cap goes unchecked.
 */
#include "AccessibilityWalk.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace brindlemoor::test {

namespace {

// Null is expected: callers pass the result of a cast that fails for objects that are not widgets.
QString describeWidget(const QWidget *widget)
{
    return widget ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName()
                  : QStringLiteral("nothing");
}

// "3" and "-3" are numbers; "3a" and the empty string are not, so the caller tests for an empty
// name itself.
bool isNumber(const QString &text)
{
    bool number = false;
    text.toInt(&number);
    return number;
}

// Controls the reader offers without a name, or with a bare number (an unnamed table header).
void collectUnnamed(QAccessibleInterface *node, QStringList &found, const QString &path, int depth = 0)
{
    // child() may return null, and the depth cap ends the walk should a tree loop back on itself.
    if (!node || !node->isValid() || depth > 40)
        return;
    static const QSet<QAccessible::Role> mustBeNamed{
        QAccessible::Button,     QAccessible::PushButton,     QAccessible::CheckBox,   QAccessible::RadioButton,
        QAccessible::ComboBox,   QAccessible::EditableText,   QAccessible::ScrollBar,  QAccessible::Slider,
        QAccessible::SpinBox,    QAccessible::ButtonMenu,     QAccessible::ButtonDropDown, QAccessible::PageTab,
        QAccessible::ColumnHeader, QAccessible::RowHeader,    QAccessible::Table,      QAccessible::List,
        QAccessible::Tree};
    const QAccessible::Role role = node->role();
    const bool header = role == QAccessible::ColumnHeader || role == QAccessible::RowHeader;
    // A hidden header still names the cells of its table.
    if (node->state().invisible && !header)
        return;
    // Trimmed, so a name made of spaces counts as missing.
    const QString name = node->text(QAccessible::Name).trimmed();
    // The role is written in hexadecimal, followed by class and object name where an object stands
    // behind the node; virtual nodes such as cells may have none.
    const QString here = path + QLatin1Char('/') + QString::number(int(role), 16) +
                         (node->object() ? QLatin1Char(':') + describeWidget(qobject_cast<QWidget *>(node->object())) : QString());
    // On Linux a combo box reads its current text as its name and is named by its label's
    // relation: the name the widget was given is what counts there.
    const auto *widget = qobject_cast<const QWidget *>(node->object());
    const bool namedComboBox = role == QAccessible::ComboBox && widget && !widget->accessibleName().trimmed().isEmpty();
    if (mustBeNamed.contains(role) && !namedComboBox && (name.isEmpty() || isNumber(name)))
        found.append(here + QStringLiteral(" \"") + name + QLatin1Char('"'));
    const int children = std::min(node->childCount(), 120); // rows of a long table repeat themselves
    for (int i = 0; i < children; ++i)
        collectUnnamed(node->child(i), found, here, depth + 1);
}

// One step of a fault's path: role, widget and the first 40 characters of the name, so long cell
// texts don't swamp the line.
QString describeNode(QAccessibleInterface *node)
{
    return QString::number(int(node->role()), 16) + QLatin1Char(':') +
           (node->object() ? describeWidget(qobject_cast<QWidget *>(node->object())) : QString()) + QStringLiteral(" \"") +
           node->text(QAccessible::Name).left(40) + QLatin1Char('"');
}

// `insideHidden` is true once any ancestor reads as invisible and stays true for the whole subtree
// below it. `focus` lists the interfaces that may rightly read as focused.
void collectStateFaults(QAccessibleInterface *node, bool insideHidden, const QList<QAccessibleInterface *> &focus,
                        QStringList &found, const QString &path, int depth = 0)
{
    if (!node || !node->isValid() || depth > 40)
        return;
    const QAccessible::State state = node->state();
    const QString here = path + QLatin1Char('/') + describeNode(node);
    if (insideHidden && !state.invisible)
        found.append(here + QStringLiteral(" shows inside a hidden object"));
    if (state.focused && !focus.contains(node))
        found.append(here + QStringLiteral(" is focused without the focus"));
    const int children = std::min(node->childCount(), 200);
    for (int i = 0; i < children; ++i)
        collectStateFaults(node->child(i), insideHidden || state.invisible, focus, found, path, depth + 1);
}

// Depth first, stopping at the first exact match. An invisible node ends its branch, so a shown
// object inside a hidden one is not found.
bool findsShown(QAccessibleInterface *node, const QString &name, int depth = 0)
{
    if (!node || !node->isValid() || depth > 40 || node->state().invisible)
        return false;
    if (node->text(QAccessible::Name) == name)
        return true;
    const int children = std::min(node->childCount(), 200);
    for (int i = 0; i < children; ++i)
        if (findsShown(node->child(i), name, depth + 1))
            return true;
    return false;
}

} // namespace

bool readerFindsShown(QWidget &root, const QString &name)
{
    return findsShown(QAccessible::queryAccessibleInterface(&root), name);
}

QStringList readerStateFaults(QWidget &root)
{
    QList<QAccessibleInterface *> focus;
    if (QWidget *widget = QApplication::focusWidget()) {
        QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(widget);
        // The focus widget and its focused part, such as a current cell, may both read as focused.
        // Either entry can be null, which matches no node, as the walk turns null nodes away
        // first.
        focus = {focused, focused ? focused->focusChild() : nullptr};
    }
    QStringList found;
    collectStateFaults(QAccessible::queryAccessibleInterface(&root), false, focus, found, describeWidget(&root));
    return found;
}

QStringList unnamedControls(QWidget &root)
{
    QStringList found;
    collectUnnamed(QAccessible::queryAccessibleInterface(&root), found, describeWidget(&root));
    return found;
}

ItemViewWalk walkItemViews(QWidget &root)
{
    ItemViewWalk walk;
    // findChildren() leaves out the widget it is called on, so a root that is itself an item view
    // is added below.
    QList<QAbstractItemView *> views = root.findChildren<QAbstractItemView *>();
    if (auto *itself = qobject_cast<QAbstractItemView *>(&root))
        views.prepend(itself);
    for (QAbstractItemView *view : views) {
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(view);
        // A table's headers are item views too, and are passed over here. Views with no accessible
        // children are not counted, so the totals tell how many views really had cells to ask.
        if (qobject_cast<QHeaderView *>(view) || !reader || reader->childCount() == 0)
            continue;
        // False as well when an ancestor is hidden, as for a view on a tab page that is not in
        // front.
        const bool shown = view->isVisible();
        ++(shown ? walk.shownViews : walk.hiddenViews);
        const int children = std::min(reader->childCount(), 200);
        for (int at = 0; at < children; ++at) {
            QAccessibleInterface *cell = reader->child(at);
            if (!cell)
                continue;
            const QAccessible::State state = cell->state();
            const QString where = describeWidget(view) + QStringLiteral(" child ") + QString::number(at) +
                                  QStringLiteral(" \"") + cell->text(QAccessible::Name) + QLatin1Char('"');
            if (!shown && !state.invisible)
                walk.faults.append(where + QStringLiteral(" shows off the screen"));
            // The focus belongs to the view, not to the cell, so a cell may read as focused just
            // while its view is the focus widget.
            if (state.focused && QApplication::focusWidget() != view)
                walk.faults.append(where + QStringLiteral(" is focused without the focus"));
        }
    }
    return walk;
}

} // namespace brindlemoor::test
