#pragma once
// The list-and-detail shape of the settings editors of a list held in the preferences: a column
// 245 wide of the items with "+" and "−" under it (− only with a selection), a divider, and the
// detail pane, which shows the selected item's editor or a placeholder when nothing is selected.
// Items are identified by id; the owner fills the list and reacts to the selection.

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

// The list's column (245 wide: the list over the bar of "+" and "−", named `addName` and
// `removeName`) and the rule after it, added to `row` of `owner`; the detail follows them.
struct SettingsListColumn {
    QWidget *column = nullptr;
    QListWidget *list = nullptr;
    QToolButton *add = nullptr;
    QToolButton *remove = nullptr;
};
[[nodiscard]] SettingsListColumn addSettingsListColumn(QHBoxLayout *row, QWidget *owner, const QString &listName,
                                                       const QString &addName, const QString &removeName);
// The rule between a list and its detail, the whole height of the row.
[[nodiscard]] QWidget *settingsListRule(QWidget *owner);

class SettingsListDetail final : public QWidget {
    Q_OBJECT
public:
    SettingsListDetail(const QString &listName, const QString &placeholder, QWidget *editor, QWidget *parent);

    struct Row {
        QUuid id;
        QString title;
        QString subtitle;
        bool isDefault = false;
    };
    // Rebuilds the rows in order and keeps the selection on `selected` (none: nothing selected).
    void setRows(const QList<Row> &rows, const QUuid &selected);
    [[nodiscard]] QUuid selectedId() const { return m_selected; }
    [[nodiscard]] QListWidget *list() const { return m_side.list; }
    [[nodiscard]] QToolButton *addButton() const { return m_side.add; }
    [[nodiscard]] QToolButton *removeButton() const { return m_side.remove; }
    [[nodiscard]] bool showsEditor() const;
    void setListWidth(int width);

signals:
    // The person chose another row (or the owner's setRows moved the selection).
    void selectionChanged(const QUuid &id);
    void addRequested();
    void removeRequested(const QUuid &id);

private:
    void choose(const QUuid &id);

    SettingsListColumn m_side;
    QStackedWidget *m_detail = nullptr;
    QUuid m_selected;
    bool m_filling = false;
};

} // namespace brindlemoor
