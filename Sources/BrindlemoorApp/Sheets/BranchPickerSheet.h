#pragma once
// Choosing one branch from the list the window offers, narrowed by a fuzzy filter, for whatever the
// window asks (switch, merge, rebase). Confirming takes the selected row, else the first row shown;
// a row the filter hides is never the one taken.

#include "Sheets/SheetDialog.h"
#include "State/WindowActions.h"

#include <QList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace brindlemoor {

class BranchPickerSheet final : public SheetDialog {
    Q_OBJECT
public:
    BranchPickerSheet(const QString &title, const QString &subtitle, const QString &confirmLabel,
                      const QList<BranchInfo> &branches, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *filterField() const { return m_filter; }
    [[nodiscard]] QListWidget *list() const { return m_list; }
    // The names shown, in their order.
    [[nodiscard]] QStringList shownNames() const;
    [[nodiscard]] std::optional<QString> selectedName() const;

signals:
    // The branch's name as shown, and its full ref, which alone tells a local "origin/x" from the
    // remote one.
    void branchChosen(const QString &name, const QString &fullRefName);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QListWidgetItem &item);
    void applyFilter();
    void updateConfirm();

    QList<BranchInfo> m_branches;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    bool m_shownOnce = false;
};

} // namespace brindlemoor
