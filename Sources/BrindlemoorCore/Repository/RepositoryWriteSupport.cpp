/*
 * Supports git writes that take many paths, either by feeding the list to standard input or by
 * splitting it into batches for several command lines. Both ways measure or send paths in their
 * encoded byte form, not as QString characters. A separate helper turns an error number into a
 * file-system exception.
 */
#include "Repository/RepositoryWriteSupport.h"

#include "Git/GitRunner.h"
#include "Platform/PathBytes.h"

#include <filesystem>
#include <system_error>

namespace brindlemoor::RepositoryWriteSupport {

QByteArray nulSeparatedPaths(const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += encodePathBytes(path);
        // Each path is terminated, the last one too: "a" and "b c" give six bytes, and spaces or
        // line feeds in a name need no quoting.
        bytes += '\0';
    }
    return bytes;
}

GitCommandResult runWriteWithPathsOnStdin(const GitRunner &runner, const QString &worktreeRoot,
                                          const QStringList &arguments, const QStringList &paths,
                                          bool literalPathspecs, const CancellationToken &token)
{
    GitRunOptions options;
    options.stdinData = nulSeparatedPaths(paths);
    options.readOnly = false;
    options.literalPathspecs = literalPathspecs;
    options.allowFailure = false;
    options.logToTranscript = true;
    options.token = token;
    return runner.run(arguments + QStringList{QStringLiteral("--pathspec-from-file=-"),
                                              QStringLiteral("--pathspec-file-nul")},
                      worktreeRoot, options);
}

QList<QStringList> batchesOfPaths(const QStringList &paths, qsizetype maxBytes)
{
    QList<QStringList> batches;
    QStringList current;
    qsizetype currentBytes = 0;
    for (const QString &path : paths) {
        // The extra byte counts the terminator that follows each path.
        const qsizetype size = encodePathBytes(path).size() + 1;
        // With a limit of 10 and three 4-byte paths, each counts 5: two fill the first batch
        // exactly and the third starts another. The empty check lets a path over the limit go
        // alone instead of adding an empty batch.
        if (!current.isEmpty() && currentBytes + size > maxBytes) {
            batches.append(current);
            current.clear();
            currentBytes = 0;
        }
        current.append(path);
        currentBytes += size;
    }
    // The last batch is still open when the loop ends; an empty input gives no batches.
    if (!current.isEmpty())
        batches.append(current);
    return batches;
}

void throwFileError(const char *what, const QString &path, int errorNumber)
{
    // The generic category reads `errorNumber` as an errno value.
    throw std::filesystem::filesystem_error(what, std::filesystem::path(encodePathBytes(path).toStdString()),
                                            std::error_code(errorNumber, std::generic_category()));
}

} // namespace brindlemoor::RepositoryWriteSupport
