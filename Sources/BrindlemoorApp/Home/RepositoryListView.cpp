/*
 * Gives the repository list an accessibility tree of list, row and chevron, and a single route for
 * opening a row. The list's interface makes row and chevron parts on demand and holds them by id;
 * a part holds just the view and a row number, and asks the model afresh for each answer. Actions
 * on either part go to requestOpen, which turns the row into a repository path and emits it. Parts
 * go by position, so after the model changes a part speaks for whichever repository now sits at
 * its row.
 */
#include "Home/RepositoryListView.h"

#include "Home/HomeRowDelegates.h"
#include "Models/RepositoryListModel.h"
#include "Theme/ItemViewAccessibility.h"
#include "Theme/PartAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace brindlemoor {

namespace {

// Serves both as the row's action name and as the chevron's help text, so the two stay in the same
// words.
QString openActionName()
{
    return QString::fromLatin1(RepositoryListView::openAction);
}

// The part of one row a screen reader finds: the row itself, or its chevron.
class RepositoryRowPartAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    enum class Part { row, chevron };

    RepositoryRowPartAccessible(RepositoryListView *view, int row, Part part) : m_view(view), m_row(row), m_part(part) {}

    // Looked up on each call and not stored, since a kept index could go stale when the model
    // changes. It is invalid once the view or its model is gone, and isValid() follows it.
    [[nodiscard]] QModelIndex index() const
    {
        return m_view && m_view->model() ? m_view->model()->index(m_row, 0) : QModelIndex();
    }
    bool isValid() const override { return index().isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int at) const override;
    int childCount() const override { return m_part == Part::row ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because child(0) hands back the registered chevron each time,
        // not a new object.
        return m_part == Part::row && child == this->child(0) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *chevron = child(0);
        return chevron && chevron->rect().contains(x, y) ? chevron : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        const QModelIndex row = index();
        if (!row.isValid())
            return {};
        if (m_part == Part::chevron) {
            // The name is built from the row's display text: a row shown as "tools" has a chevron
            // named "Open tools".
            if (kind == QAccessible::Name)
                return QStringLiteral("Open ") + row.data(Qt::DisplayRole).toString();
            return kind == QAccessible::Help ? openActionName() : QString();
        }
        if (kind == QAccessible::Name)
            return row.data(Qt::AccessibleTextRole).toString();
        return kind == QAccessible::Help ? QStringLiteral("Double-click or press Return to open") : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect answers in viewport coordinates, and the chevron is cut out of that box
        // before the corner is mapped to the screen, which is what accessibility clients expect.
        QRect box = m_view->visualRect(index());
        if (m_part == Part::chevron)
            box = RepositoryRowDelegate::chevronRect(box);
        return QRect(m_view->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override
    {
        return m_part == Part::row ? QAccessible::ListItem : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A row of a home left for a repository, or scrolled away, is not showing.
        s.invisible = !isValid() || !showsOnScreen(m_view->viewport(), rect());
        if (m_part == Part::row) {
            s.selectable = true;
            // Selection is read from the model's role, not from the view's selection model.
            s.selected = index().data(RepositoryListModel::SelectedRole).toBool();
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        return {m_part == Part::row ? openActionName() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        // A name this part does not offer is ignored. The view is checked first because a client
        // may still hold the part after the view is destroyed.
        if (m_view && actionNames().contains(name))
            m_view->requestOpen(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<RepositoryListView> m_view;
    const int m_row;
    const Part m_part;
};

// The list: one child per row, made when first asked for and kept for the list's life.
class RepositoryListAccessible final : public QAccessibleWidget {
public:
    explicit RepositoryListAccessible(RepositoryListView *view) : QAccessibleWidget(view, QAccessible::List) {}
    ~RepositoryListAccessible() override
    {
        // The parts have no QObject behind them, so Qt does not drop them along with a widget;
        // they must be removed by id here.
        for (const auto &[row, chevron] : std::as_const(m_parts)) {
            QAccessible::deleteAccessibleInterface(row);
            QAccessible::deleteAccessibleInterface(chevron);
        }
    }

    [[nodiscard]] RepositoryListView *view() const { return static_cast<RepositoryListView *>(widget()); }
    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *child(int at) const override { return part(at, false); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Parts outlive a shrinking model. With five rows made and three left, the part of row 4
        // is still found but answers -1.
        for (int row = 0; row < int(m_parts.size()); ++row)
            if (QAccessible::accessibleInterface(m_parts.at(row).first) == child)
                return row < childCount() ? row : -1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    // The row's own interface, or its chevron's.
    QAccessibleInterface *part(int row, bool chevron) const
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        using Part = RepositoryRowPartAccessible::Part;
        // Fills every gap up to the requested row, so that a pair's position in m_parts is its row
        // number. With only row 0 made, asking for row 3 makes rows 1, 2 and 3 as well.
        while (int(m_parts.size()) <= row) {
            const int made = int(m_parts.size());
            m_parts.append({QAccessible::registerAccessibleInterface(new RepositoryRowPartAccessible(view(), made, Part::row)),
                            QAccessible::registerAccessibleInterface(
                                new RepositoryRowPartAccessible(view(), made, Part::chevron))});
        }
        return QAccessible::accessibleInterface(chevron ? m_parts.at(row).second : m_parts.at(row).first);
    }

private:
    // Mutable because the const lookups create parts on first use.
    mutable QList<std::pair<QAccessible::Id, QAccessible::Id>> m_parts;
};

QAccessibleInterface *RepositoryRowPartAccessible::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QAccessibleInterface *RepositoryRowPartAccessible::child(int at) const
{
    if (m_part != Part::row || at != 0 || !m_view)
        return nullptr;
    // Goes through the list so that the chevron is the one registered there. The cast holds only
    // while repositoryListFactory supplies the interface for this view.
    auto *list = static_cast<RepositoryListAccessible *>(QAccessible::queryAccessibleInterface(m_view.data()));
    return list ? list->part(m_row, true) : nullptr;
}

QAccessibleInterface *repositoryListFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<RepositoryListView *>(object))
        return new RepositoryListAccessible(view);
    // Null tells Qt that this factory does not handle the object, so it can try others.
    return nullptr;
}

} // namespace

RepositoryListView::RepositoryListView(QWidget *parent) : QListView(parent)
{
    installAccessibleFactoryOnce<repositoryListFactory>();
}

// Emits the path, not the row, so a receiver does not depend on row order. Without a model, or
// with a row that gives no valid index, nothing is emitted.
void RepositoryListView::requestOpen(int row)
{
    if (!model())
        return;
    const QModelIndex index = model()->index(row, 0);
    if (index.isValid())
        emit openRequested(index.data(RepositoryListModel::PathRole).toString());
}

} // namespace brindlemoor
