#pragma once
// "Add Linked Worktree": a branch, whether to create it, and the worktree's folder, proposed beside
// the repository and named after it and the branch until the person edits the folder.

#include "Sheets/RepositorySheetFrame.h"

class QCheckBox;
class QLineEdit;

namespace brindlemoor {

class AddWorktreeSheet final : public RepositorySheetFrame {
    Q_OBJECT
public:
    explicit AddWorktreeSheet(const QString &repositoryRoot, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *branchField() const { return m_branch; }
    [[nodiscard]] QLineEdit *folderField() const { return m_folder; }
    [[nodiscard]] QCheckBox *createBranchToggle() const { return m_create; }

signals:
    void addRequested(const QString &folder, const QString &branch, bool createBranch);

private:
    void branchChanged(const QString &text);
    void folderChanged(const QString &text);
    void update();

    QString m_root;
    QString m_rootParent;
    QLineEdit *m_branch = nullptr;
    QCheckBox *m_create = nullptr;
    QLineEdit *m_folder = nullptr;
    QString m_lastProposal;
    bool m_folderEdited = false;
};

} // namespace brindlemoor
