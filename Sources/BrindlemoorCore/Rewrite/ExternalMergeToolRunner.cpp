#include "Rewrite/ExternalMergeToolRunner.h"

#include "Rewrite/ExternalMergeTool.h"

namespace brindlemoor {

QString ExternalMergeToolRunner::configValue(const QString &key, const CancellationToken &token) const
{
    return m_parts.git({QStringLiteral("config"), QStringLiteral("--get"), key}, GitRunOptions::probe(token))
        .stdoutString()
        .trimmed();
}

QString ExternalMergeToolRunner::resolveEffectiveMergeTool(const QString &toolName, const CancellationToken &token) const
{
    const std::optional<QString> named = ExternalMergeTool::gitToolArgument(toolName);
    const QString tool = named ? *named : configValue(QStringLiteral("merge.tool"), token);
    if (tool.isEmpty()) {
        throw GitError::operationFailed(QStringLiteral(
            "No merge tool is configured. Choose one in Settings ▸ Git, or run `git config merge.tool <tool>`."));
    }
    const QString custom = configValue(QStringLiteral("mergetool.") + tool + QStringLiteral(".cmd"), token);
    if (ExternalMergeTool::requiresTerminal(tool, custom.isEmpty() ? std::nullopt : std::optional(custom))) {
        throw GitError::operationFailed(
            QStringLiteral("The merge tool '") + tool +
            QStringLiteral("' runs in a terminal and cannot be opened from Brindlemoor. Resolve the conflict with the "
                           "built-in resolver, run `git mergetool` in a terminal, or choose a graphical tool in "
                           "Settings ▸ Git."));
    }
    return tool;
}

UndoJournalingResult ExternalMergeToolRunner::runExternalMergeTool(const QString &path, const QString &toolName,
                                                                   const CancellationToken &token) const
{
    const QString tool = resolveEffectiveMergeTool(toolName, token);
    const QStringList arguments = ExternalMergeTool::gitArguments(tool, path);

    UndoableMutationRequest request;
    request.label = QStringLiteral("Merge tool for ") + path;
    // The slot is free while the tool is open, so other windows may stage or commit meanwhile; a
    // whole-index capture would fold their work into this step. The path's own index entries are
    // journaled with the file, and HEAD is recorded so undo can put its conflict stages back.
    request.affectedRefs = {QStringLiteral("HEAD")};
    request.affectedFiles = {path};
    request.captureIndexTree = false;
    request.releaseLockDuringMutation = true;
    request.token = token;
    return m_parts
        .journaled(request,
                   [&] {
                       (void)m_parts.git(arguments,
                                         GitRunOptions::write(token).withTimeout(GitTimeout::unlimited()));
                   })
        .journal;
}

} // namespace brindlemoor
