// Where git takes hooks from for one worktree, and where that choice is configured.

#include "Safety/GitHooksService.h"

#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Safety/PathsAndTexts.h"

#include <QDir>

namespace brindlemoor {

namespace {

// An empty result means the probe gave no answer, which callers treat like a missing setting and
// not as an error.
std::optional<GitCommandResult> readOrNothing(const GitRunner &runner, const QStringList &arguments,
                                              const QString &folder, const CancellationToken &token)
{
    return PathsAndTexts::probeOrNothing([&] { return runner.run(arguments, folder, GitRunOptions::probe(token)); });
}

} // namespace

GitHooksService::GitHooksService(RepositoryContext context, std::shared_ptr<const GitRunner> runner)
    : m_context(std::move(context)), m_runner(std::move(runner))
{
}

// git itself applies core.hooksPath here, so this function need not read the setting.
QString GitHooksService::resolveActiveHooksDir(const CancellationToken &token) const
{
    const QString root = standardizedPath(m_context.worktreeRoot);
    const std::optional<GitCommandResult> result = readOrNothing(
        *m_runner, {QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("hooks")}, root, token);
    // Only the printed path counts, whatever the exit status.
    const QString printed = result ? decodePathBytes(result->stdoutBytes).trimmed() : QString();
    // Without an answer the common directory is used rather than the worktree's own git directory,
    // because linked worktrees share their hooks.
    if (printed.isEmpty())
        return standardizedPath(m_context.commonGitDir + QStringLiteral("/hooks"));
    // git prints a relative path relative to the folder it ran in, which is the root: with root
    // /w/app, ".git/hooks" becomes /w/app/.git/hooks.
    return standardizedPath(printed.startsWith(QLatin1Char('/')) ? printed : root + QLatin1Char('/') + printed);
}

GitHooksService::HooksPathSetting GitHooksService::readHooksPathSetting(const CancellationToken &token) const
{
    // The scope tells the repository's own setting apart from the user's, whichever file holds it.
    const std::optional<GitCommandResult> result =
        readOrNothing(*m_runner,
                      {QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("--show-origin"),
                       QStringLiteral("--get"), QStringLiteral("core.hooksPath")},
                      standardizedPath(m_context.worktreeRoot), token);
    HooksPathSetting setting;
    // git exits with a failure when the key is not set, so this is the ordinary case of no custom
    // hooks path.
    if (!result || !result->succeeded())
        return setting;
    const QString output = decodePathBytes(result->stdoutBytes).trimmed();
    // The fields are scope, origin and value, parted by tabs. In "local", "file:.git/config",
    // ".githooks" the tabs sit at 5 and 22, so the origin is the 16 characters from 6. Later tabs
    // stay part of the value.
    const qsizetype firstTab = output.indexOf(QLatin1Char('\t'));
    const qsizetype secondTab = firstTab < 0 ? -1 : output.indexOf(QLatin1Char('\t'), firstTab + 1);
    if (secondTab < 0) {
        if (!output.isEmpty())
            setting.path = output;
        return setting;
    }
    const QString scope = output.left(firstTab);
    const QString origin = output.mid(firstTab + 1, secondTab - firstTab - 1);
    const QString value = output.mid(secondTab + 1).trimmed();
    if (value.isEmpty())
        return setting;
    setting.path = value;
    const OriginLabel label = formatConfigOrigin(origin);
    setting.originLabel = label.label;
    // The scope alone sets both flags; the isGlobal that formatConfigOrigin returns is not used
    // here. Scopes such as "global" and "system" count as not the repository's own, which
    // mutableHooksDir relies on.
    setting.isRepositoryOwn = scope == QLatin1String("local") || scope == QLatin1String("worktree");
    setting.isGlobal = !setting.isRepositoryOwn;
    return setting;
}

GitHooksService::OriginLabel GitHooksService::formatConfigOrigin(const QString &origin) const
{
    // Drops the five characters of "file:". A relative origin is joined to the worktree root,
    // since that is where git ran.
    const QString path = origin.startsWith(QLatin1String("file:")) ? origin.mid(5) : origin;
    const QString root = standardizedPath(m_context.worktreeRoot);
    const QString resolved =
        PathsAndTexts::resolvedPath(path.startsWith(QLatin1Char('/')) ? path : root + QLatin1Char('/') + path);
    const QString localConfig = PathsAndTexts::resolvedPath(m_context.commonGitDir + QStringLiteral("/config"));
    if (resolved == localConfig || path == QLatin1String(".git/config"))
        return {QStringLiteral("Local (.git/config)"), false};
    // The origin has its links resolved, so a home folder that is itself a link matches only in
    // resolved form. The added slash keeps /home/u2 from matching /home/u; /home/u/.gitconfig
    // becomes "Global (~/.gitconfig)".
    for (const QString &home : {QDir::homePath(), PathsAndTexts::resolvedPath(QDir::homePath())}) {
        if (resolved.startsWith(home + QLatin1Char('/')))
            return {QStringLiteral("Global (~") + resolved.mid(home.size()) + QLatin1Char(')'), true};
    }
    return {path, true};
}

// Expects a path with links already resolved and resolves the folders the same way, so that both
// sides compare. A linked worktree's git directories can lie outside the worktree, hence three
// folders.
bool GitHooksService::liesInsideRepository(const QString &resolvedPath) const
{
    for (const QString &folder : {m_context.worktreeRoot, m_context.gitDir, m_context.commonGitDir}) {
        if (PathsAndTexts::isPathInside(resolvedPath, PathsAndTexts::resolvedPath(folder)))
            return true;
    }
    return false;
}

QString GitHooksService::mutableHooksDir(const QString &subject, const CancellationToken &token) const
{
    const QString hooksDir = resolveActiveHooksDir(token);
    // The setting is read only when the folder lies outside, which spares a git call otherwise. An
    // outside folder chosen by the user's own configuration is accepted. The subject serves only
    // the error text.
    if (!liesInsideRepository(PathsAndTexts::resolvedPath(hooksDir)) && readHooksPathSetting(token).isRepositoryOwn)
        throw GitHooksError(GitHooksError::Kind::hooksDirectoryOutsideRepository, subject);
    return hooksDir;
}

} // namespace brindlemoor
