/*
 * Asks for a repository address and a parent folder, and emits the address with the full folder to
 * clone into. The folder's name is inferred from the address, and update() refreshes the target
 * line, the problem line and the confirm button on each change of either field.
 */
#include "Sheets/CloneRepositorySheet.h"

#include "State/Home/RepositoryFolders.h"
#include "Theme/SharedWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

CloneRepositorySheet::CloneRepositorySheet(const QString &initialURL, const QString &parentFolder, QWidget *parent)
    : RepositorySheetFrame(QStringLiteral("Clone Git Repository"), QStringLiteral("Clone"), 460, parent)
{
    m_address = addField(QStringLiteral("Repository address"),
                         QStringLiteral("https://example.com/team/project.git or git@example.com:team/…"), initialURL);
    auto *folderRow = new QHBoxLayout;
    m_parent = addField(QStringLiteral("Parent folder"), QStringLiteral("Parent folder"), parentFolder, folderRow);
    addBrowseButton(m_parent, folderRow);
    column()->addLayout(folderRow);
    m_target = addTargetLine();
    m_problem = addProblemLine();
    // Works the target out from the fields by the same steps as update(), so the folder sent is
    // the one the target line shows.
    finishRows([this] {
        const QString name = RepositoryFolders::inferredRepoName(m_address->text());
        emit cloneRequested(m_address->text().trimmed(),
                            RepositoryFolders::joinedPath(RepositoryFolders::resolvedFolder(m_parent->text()), name));
    });
    connect(m_address, &QLineEdit::textChanged, this, &CloneRepositorySheet::update);
    connect(m_parent, &QLineEdit::textChanged, this, &CloneRepositorySheet::update);
    // The fields were filled before the signals were connected, so the starting values need this
    // call.
    update();
}

QString CloneRepositorySheet::targetLine() const
{
    return m_target->text();
}

QString CloneRepositorySheet::problemText() const
{
    // isHidden() and not isVisible(): the latter is also false while the sheet itself is not on
    // screen, and would then lose a real problem.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void CloneRepositorySheet::update()
{
    const QString name = RepositoryFolders::inferredRepoName(m_address->text());
    // The folder the clone goes into: a relative parent lies in the home folder.
    m_target->setText(QStringLiteral("Target: ") +
                      RepositoryFolders::joinedPath(RepositoryFolders::resolvedFolder(m_parent->text()), name));
    // Only an address that is typed can name a wrong folder.
    const bool typed = !m_address->text().trimmed().isEmpty();
    // An empty address shows no problem but still keeps the button disabled, through typed below.
    const std::optional<QString> problem = typed ? RepositoryFolders::folderNameProblem(name) : std::nullopt;
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    confirmButton()->setEnabled(typed && !problem);
}

} // namespace brindlemoor
