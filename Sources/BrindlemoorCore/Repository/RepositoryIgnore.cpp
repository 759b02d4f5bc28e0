// The .gitignore edit at the worktree root, one undoable step.

#include "Repository/GitRepositoryService.h"

#include "Repository/IgnoreFileAppend.h"
#include "Undo/UndoManagerEngine.h"

namespace brindlemoor {

void GitRepositoryService::appendToGitignore(const QString &pattern)
{
    const QString trimmed = IgnoreFileAppend::trimmedOfNewlines(pattern);
    if (trimmed.isEmpty())
        return;
    const QString file = m_context.worktreeRoot + QStringLiteral("/.gitignore");

    UndoableMutationRequest request;
    request.label = QStringLiteral("Add '") + trimmed + QStringLiteral("' to .gitignore");
    request.affectedFiles = {QStringLiteral(".gitignore")};
    // A symlinked .gitignore would have the edit land in whatever file it points at.
    (void)m_undoEngine->performUndoableMutation(request, m_context, *m_coordinator, [&] {
        IgnoreFileAppend::appendLine(file, trimmed.toUtf8(), true);
    });
}

} // namespace brindlemoor
