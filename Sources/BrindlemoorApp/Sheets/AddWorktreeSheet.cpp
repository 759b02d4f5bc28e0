/*
 * Collects a branch and a folder and emits them as addRequested, leaving the work to the receiver.
 * Typing a branch proposes a folder through branchChanged(); that in turn fires folderChanged(),
 * which compares the text with the last proposal to tell the sheet's own change from the person's.
 */
#include "Sheets/AddWorktreeSheet.h"

#include "State/Home/RepositoryFolders.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

// The path is cleaned first because a trailing slash would leave the file name empty and make the
// parent the repository itself. update() comes last, as it needs both fields and the confirm
// button.
AddWorktreeSheet::AddWorktreeSheet(const QString &repositoryRoot, QWidget *parent)
    : RepositorySheetFrame(QStringLiteral("Add Linked Worktree"), QStringLiteral("Add Worktree"), 440, parent),
      m_root(QDir::cleanPath(repositoryRoot)),
      m_rootParent(QFileInfo(m_root).path())
{
    m_branch = addField(QStringLiteral("Branch name"), QStringLiteral("Branch name (e.g. feat/agent-task)"), QString());
    m_create = new QCheckBox(QStringLiteral("Create new branch"), this);
    m_create->setAccessibleName(QStringLiteral("Create new branch"));
    m_create->setChecked(true);
    column()->addWidget(m_create);
    m_folder = addField(QStringLiteral("Worktree directory path"), QStringLiteral("Worktree directory path"), QString());
    finishRows([this] {
        const QString folder = m_folder->text().trimmed();
        // A relative folder sits beside the repository, not inside it; "~" is a name like any other.
        const QString absolute =
            folder.startsWith(u'/') ? folder : RepositoryFolders::joinedPath(m_rootParent, folder);
        emit addRequested(absolute, m_branch->text().trimmed(), m_create->isChecked());
    });
    connect(m_branch, &QLineEdit::textChanged, this, &AddWorktreeSheet::branchChanged);
    connect(m_folder, &QLineEdit::textChanged, this, &AddWorktreeSheet::folderChanged);
    update();
}

// For the root /src/app and the branch feat/x the name is app-feat-x, joined to /src. Slashes
// become dashes so the branch adds no nested folders.
void AddWorktreeSheet::branchChanged(const QString &text)
{
    if (!m_folderEdited) {
        QString name = text;
        name.replace(u'/', u'-');
        // Recorded first, so the folder's change that follows is known as the sheet's own.
        m_lastProposal = RepositoryFolders::joinedPath(m_rootParent, QFileInfo(m_root).fileName() + u'-' + name);
        m_folder->setText(m_lastProposal);
    }
    update();
}

void AddWorktreeSheet::folderChanged(const QString &text)
{
    // Never reset: once edited, even by clearing the field, the folder no longer follows the
    // branch.
    if (text != m_lastProposal)
        m_folderEdited = true;
    update();
}

void AddWorktreeSheet::update()
{
    confirmButton()->setEnabled(!m_branch->text().trimmed().isEmpty() && !m_folder->text().isEmpty());
}

} // namespace brindlemoor
