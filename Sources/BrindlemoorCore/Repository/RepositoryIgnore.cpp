#include "Repository/RepositoryIgnore.h"

#include "Repository/IgnoreFileAppend.h"
#include "Repository/RepositoryCore.h"
#include "Repository/PathListsAndFolders.h"

namespace brindlemoor {

void RepositoryIgnore::appendToGitignore(const QString &pattern)
{
    const QString trimmed = IgnoreFileAppend::trimmedOfNewlines(pattern);
    if (trimmed.isEmpty())
        return;
    const QString file = m_core.context.worktreeRoot + QStringLiteral("/.gitignore");

    UndoableMutationRequest request;
    request.label = QStringLiteral("Add '") + trimmed + QStringLiteral("' to .gitignore");
    request.affectedFiles = {QStringLiteral(".gitignore")};
    // A symlinked .gitignore would have the edit land in whatever file it points at.
    (void)m_core.undoable(request, [&] { IgnoreFileAppend::appendLine(file, trimmed.toUtf8(), true); });
}

void RepositoryIgnore::appendToLocalExclude(const QString &pattern)
{
    const QString trimmed = IgnoreFileAppend::trimmedOfNewlines(pattern);
    if (trimmed.isEmpty())
        return;
    const QString infoFolder = m_core.context.commonGitDir + QStringLiteral("/info");

    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    PathListsAndFolders::createFolders(infoFolder);
    IgnoreFileAppend::appendLine(infoFolder + QStringLiteral("/exclude"), trimmed.toUtf8(), false);
}

} // namespace brindlemoor
