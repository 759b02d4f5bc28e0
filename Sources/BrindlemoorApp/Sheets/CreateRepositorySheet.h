#pragma once
// "Create New Local Git Repository": the new repository's name, the folder it goes into and its
// default branch. A relative parent folder is taken inside the home folder.

#include "Sheets/RepositorySheetFrame.h"

class QLabel;
class QLineEdit;

namespace brindlemoor {

class CreateRepositorySheet final : public RepositorySheetFrame {
    Q_OBJECT
public:
    explicit CreateRepositorySheet(QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLineEdit *parentField() const { return m_parent; }
    [[nodiscard]] QLineEdit *branchField() const { return m_branch; }
    [[nodiscard]] QString problemText() const;

signals:
    void createRequested(const QString &folder, const QString &defaultBranch);

private:
    void update();

    QLineEdit *m_name = nullptr;
    QLineEdit *m_parent = nullptr;
    QLineEdit *m_branch = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace brindlemoor
