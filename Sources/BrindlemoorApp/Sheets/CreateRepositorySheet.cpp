/*
 * Asks for a name, a parent directory and a default branch, and emits the folder to create
 * together with the branch. The constructor builds the rows and then runs update(), which runs
 * again on each change of the name and enables Create only for a usable one. The name is trimmed
 * both in that check and when the request is sent, so the two judge the same text.
 */
#include "Sheets/CreateRepositorySheet.h"

#include "State/Home/RepositoryFolders.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

CreateRepositorySheet::CreateRepositorySheet(QWidget *parent)
    : RepositorySheetFrame(QStringLiteral("Create New Local Git Repository"), QStringLiteral("Create"), 440, parent)
{
    m_name = addField(QStringLiteral("Repository name"), QStringLiteral("Repository name"), QString());
    auto *folderRow = new QHBoxLayout;
    m_parent = addField(QStringLiteral("Parent directory"), QStringLiteral("Parent directory"),
                        QDir::home().filePath(QStringLiteral("workspace")), folderRow);
    addBrowseButton(m_parent, folderRow);
    column()->addLayout(folderRow);
    auto *branchRow = new QHBoxLayout;
    QLabel *branchLabel = addRowLabel(QStringLiteral("Default branch:"), branchRow);
    m_branch = addField(QStringLiteral("Default branch"), QStringLiteral("main"), QStringLiteral("main"), branchRow);
    m_branch->setFixedWidth(120);
    branchLabel->setBuddy(m_branch);
    branchRow->addStretch(1);
    column()->addLayout(branchRow);
    m_problem = addProblemLine();
    finishRows([this] {
        const QString folder = RepositoryFolders::joinedPath(RepositoryFolders::resolvedFolder(m_parent->text()),
                                                             m_name->text().trimmed());
        // Only an empty field falls back; spaces are git's to refuse.
        emit createRequested(folder, m_branch->text().isEmpty() ? QStringLiteral("main") : m_branch->text());
    });
    connect(m_name, &QLineEdit::textChanged, this, &CreateRepositorySheet::update);
    // Has to come after the fields and the problem line exist, as it reads and writes them.
    // Without this first call, the button would not follow the name until the first keystroke.
    update();
}

QString CreateRepositorySheet::problemText() const
{
    // isHidden() looks at the line's own state. isVisible() would also be false while the sheet
    // itself is not yet on screen, and the problem would then be lost.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void CreateRepositorySheet::update()
{
    const QString name = m_name->text().trimmed();
    const std::optional<QString> problem =
        name.isEmpty() ? std::nullopt : RepositoryFolders::folderNameProblem(name);
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    confirmButton()->setEnabled(!name.isEmpty() && !problem);
}

} // namespace brindlemoor
