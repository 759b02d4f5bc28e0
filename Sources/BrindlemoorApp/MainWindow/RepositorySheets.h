#pragma once
// The small sheets that start a repository of the window: clone a remote into a folder, create a new
// repository, and add a linked worktree. Each is a form whose confirm button is enabled only once its
// fields are filled; the caller decides what the answer runs.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace brindlemoor {

class RepositoryFormSheet : public QDialog {
    Q_OBJECT
public:
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QLineEdit *field(const QString &accessibleName) const;

protected:
    RepositoryFormSheet(const QString &title, const QString &confirmTitle, QWidget *parent);
    // A labelled text field; with `chooseFolder` it gets a "Choose…" button that picks a folder.
    QLineEdit *addField(const QString &label, const QString &text, bool chooseFolder = false);
    QCheckBox *addCheckBox(const QString &label);
    void finishLayout(std::function<bool()> isComplete, std::function<void()> confirmed);

private:
    QPushButton *m_confirm = nullptr;
    QList<QLineEdit *> m_fields;
};

class CloneSheet final : public RepositoryFormSheet {
    Q_OBJECT
public:
    CloneSheet(const QString &initialURL, const QString &destination, QWidget *parent = nullptr);
signals:
    // The remote's URL and the folder the clone's own folder goes into.
    void cloneRequested(const QString &remoteURL, const QString &parentFolder);
};

class CreateRepositorySheet final : public RepositoryFormSheet {
    Q_OBJECT
public:
    CreateRepositorySheet(const QString &parentFolder, QWidget *parent = nullptr);
signals:
    void createRequested(const QString &folder, const QString &defaultBranch);
};

class AddWorktreeSheet final : public RepositoryFormSheet {
    Q_OBJECT
public:
    explicit AddWorktreeSheet(const QString &repositoryRoot, QWidget *parent = nullptr);
signals:
    void addRequested(const QString &folder, const QString &branch, bool createBranch);

private:
    bool m_folderEdited = false;
};

} // namespace brindlemoor
