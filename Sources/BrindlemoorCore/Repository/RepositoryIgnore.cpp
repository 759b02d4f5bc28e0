/*
 * Adds ignore rules to the worktree's .gitignore or to info/exclude in the common git directory.
 * The single-pattern methods wrap their pattern in a list, so every call goes through ignoreLines,
 * which checks the whole list before anything is written. After that the ways part: .gitignore is
 * changed inside an undoable step, the exclude file under the mutation lock and without an undo.
 */
#include "Repository/RepositoryIgnore.h"

#include "Git/GitCommandResult.h"
#include "Repository/IgnoreFileAppend.h"
#include "Repository/RepositoryCore.h"
#include "Repository/PathListsAndFolders.h"

namespace brindlemoor {

namespace {

// The lines to add: blank patterns dropped, the rest trimmed of line breaks at their ends.
QStringList ignoreLines(const QStringList &patterns)
{
    QStringList lines;
    for (const QString &pattern : patterns) {
        const QString trimmed = IgnoreFileAppend::trimmedOfNewlines(pattern);
        if (trimmed.isEmpty())
            continue;
        // Only a break inside the pattern gets this far: "*.log\n" was trimmed to "*.log", while
        // "a\nb" is refused.
        if (trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r')))
            throw GitError::operationFailed(
                QStringLiteral("A rule holds a line break, so it would become two rules; nothing was added."));
        lines.append(trimmed);
    }
    return lines;
}

} // namespace

void RepositoryIgnore::appendToGitignore(const QString &pattern)
{
    appendToGitignore(QStringList{pattern});
}

void RepositoryIgnore::appendToLocalExclude(const QString &pattern)
{
    appendToLocalExclude(QStringList{pattern});
}

void RepositoryIgnore::appendToGitignore(const QStringList &patterns)
{
    const QStringList lines = ignoreLines(patterns);
    if (lines.isEmpty())
        return;
    const QString file = m_core.context.worktreeRoot + QStringLiteral("/.gitignore");

    UndoableMutationRequest request;
    // The label counts the lines left after blank patterns were dropped, so a list of "*.log" and
    // "" gives "Add '*.log' to .gitignore".
    request.label = lines.size() == 1 ? QStringLiteral("Add '") + lines.first() + QStringLiteral("' to .gitignore")
                                      : QStringLiteral("Add %1 rules to .gitignore").arg(lines.size());
    // This path is relative to the worktree root, while `file` is the full path used for writing.
    request.affectedFiles = {QStringLiteral(".gitignore")};
    // A symlinked .gitignore would have the edit land in whatever file it points at.
    (void)m_core.undoable(request, [&] {
        for (const QString &line : lines)
            IgnoreFileAppend::appendLine(file, line.toUtf8(), true);
    });
}

void RepositoryIgnore::appendToLocalExclude(const QStringList &patterns)
{
    const QStringList lines = ignoreLines(patterns);
    if (lines.isEmpty())
        return;
    // Linked worktrees share the common git directory, so a rule added here applies in all of
    // them.
    const QString infoFolder = m_core.context.commonGitDir + QStringLiteral("/info");

    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    // A repository can lack the info folder, for example when it was made from an empty template.
    PathListsAndFolders::createFolders(infoFolder);
    for (const QString &line : lines)
        IgnoreFileAppend::appendLine(infoFolder + QStringLiteral("/exclude"), line.toUtf8(), false);
}

} // namespace brindlemoor
