#pragma once
// The sheet that turns a stash into a branch: the stash it starts from, a proposed name to change,
// and Create, which asks for a new branch at the stash's commit with the stash popped onto it. It
// asks; the window that shows it ends it and runs the command.

#include "State/Stash/StashState.h"

#include <QDialog>

class QLineEdit;

namespace brindlemoor {

class StashActionButton;

class CreateBranchFromStashSheet final : public QDialog {
    Q_OBJECT
public:
    // The field starts with the proposal for the stash.
    CreateBranchFromStashSheet(const StashInfo &stash, QWidget *parent = nullptr);

    [[nodiscard]] const StashInfo &stash() const { return m_stash; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] StashActionButton *createButton() const { return m_create; }

signals:
    // The name trimmed at both ends, never empty.
    void createRequested(const QString &name, const StashInfo &stash);
    void cancelRequested();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();

    StashInfo m_stash;
    QLineEdit *m_name = nullptr;
    StashActionButton *m_create = nullptr;
};

} // namespace brindlemoor
