#include "Git/GitlinkProbe.h"

#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"

namespace brindlemoor::GitlinkProbe {

namespace {

// Past this many paths the command line grows long (ls-files reads no pathspec file), and the whole
// index is listed instead.
constexpr qsizetype gitlinkProbePathLimit = 500;

} // namespace

QStringList gitmodulesPaths(const GitRunner &runner, const QString &worktreeRoot, const CancellationToken &token)
{
    // Exit 1 is "no such key": a file without submodule paths.
    const GitCommandResult result =
        runner.run({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"), QStringLiteral("-z"),
                    QStringLiteral("--get-regexp"), QStringLiteral("^submodule\\..*\\.path$")},
                   worktreeRoot, GitRunOptions::probe(token));
    if (!result.succeeded())
        return {};
    QStringList paths;
    for (const QString &entry : GitOutputParsers::splitNullTerminated(result.stdoutBytes)) {
        const qsizetype lineFeed = entry.indexOf(QLatin1Char('\n'));
        if (lineFeed < 0)
            continue;
        QString path = entry.mid(lineFeed + 1);
        // git compares the path as written, less a trailing slash.
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

bool indexHoldsGitlink(const GitRunner &runner, const QString &worktreeRoot, const QStringList &paths,
                       const CancellationToken &token)
{
    if (paths.isEmpty())
        return false;
    QStringList arguments{QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")};
    // Literal pathspecs (the probe's own), so a path is never read as a pattern.
    if (paths.size() <= gitlinkProbePathLimit)
        arguments << QStringLiteral("--") << paths;
    const GitCommandResult listing = runner.run(arguments, worktreeRoot, GitRunOptions::probe(token));
    return listing.succeeded() && listsGitlink(listing.stdoutBytes);
}

GitCommandResult submoduleStatus(const GitRunner &runner, const QString &worktreeRoot, const QStringList &configuration,
                                 const CancellationToken &token)
{
    const auto status = [&](const QString &command) {
        return runner.run(configuration + QStringList{command, QStringLiteral("status")}, worktreeRoot,
                          GitRunOptions::probe(token));
    };
    GitCommandResult result = status(QStringLiteral("submodule--helper"));
    if (!result.succeeded())
        result = status(QStringLiteral("submodule"));
    return result;
}

bool listsGitlink(const QByteArray &listing)
{
    static const QByteArray gitlink("160000 ");
    if (listing.startsWith(gitlink))
        return true;
    return listing.contains(QByteArray('\0' + gitlink));
}

} // namespace brindlemoor::GitlinkProbe
