/*
 * Answers questions about published commits and a detached HEAD by running git and reading its
 * exit status and output. All runs pass through probe, which turns a run that could not be made
 * into an empty optional, and count adds the parsing of a number. Each public method then picks
 * its own fallback for an empty answer.
 */
#include "Repository/PushSafeguards.h"

#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"

namespace brindlemoor {

namespace {

// An empty value is refused as well, since "..HEAD" without a left side would make git count from
// HEAD itself.
bool isOptionLike(const QString &value)
{
    return value.isEmpty() || value.startsWith(QLatin1Char('-'));
}

} // namespace

PushSafeguards::PushSafeguards(RepositoryContext context, std::shared_ptr<const GitRunner> runner)
    : m_context(std::move(context)), m_runner(std::move(runner))
{
}

std::optional<GitCommandResult> PushSafeguards::probe(const QStringList &arguments,
                                                      const CancellationToken &token) const
{
    try {
        return m_runner->run(arguments, m_context.worktreeRoot, GitRunOptions::probe(token));
    } catch (const CancelledError &) {
        // Caught ahead of the general handler, so a cancellation is not mistaken for a missing
        // answer.
        throw;
    } catch (const std::exception &) {
        // A run that could not be made (git missing, a time limit) is no answer.
        return std::nullopt;
    }
}

std::optional<qint64> PushSafeguards::count(const QStringList &arguments, const CancellationToken &token) const
{
    const std::optional<GitCommandResult> result = probe(arguments, token);
    if (!result || !result->succeeded())
        return std::nullopt;
    return GitOutputParsers::parseDecimal(result->stdoutString().trimmed());
}

bool PushSafeguards::isCommitPublished(const QString &commit, const CancellationToken &token) const
{
    if (isOptionLike(commit))
        return false;
    // The commit goes in as the option's own value, so git never reads it as another option.
    const std::optional<GitCommandResult> result =
        probe({QStringLiteral("for-each-ref"), QStringLiteral("--count=1"), QStringLiteral("--format=%(refname)"),
               QStringLiteral("--contains=") + commit, QStringLiteral("refs/remotes")},
              token);
    return result && result->succeeded() && !result->stdoutString().trimmed().isEmpty();
}

qint64 PushSafeguards::publishedCommitCount(const QString &since, const CancellationToken &token) const
{
    if (isOptionLike(since))
        return 0;
    const QString range = since + QStringLiteral("..HEAD");
    const std::optional<qint64> total = count({QStringLiteral("rev-list"), QStringLiteral("--count"), range}, token);
    // An empty range has nothing published, so the second run is spared.
    if (!total || *total < 1)
        return 0;
    const std::optional<qint64> unpublished =
        count({QStringLiteral("rev-list"), QStringLiteral("--count"), range, QStringLiteral("--not"),
               QStringLiteral("--remotes")},
              token);
    if (!unpublished)
        return 0;
    // With 5 commits in the range and 2 that no remote ref reaches, 3 are published. The counts
    // come from separate runs between which refs can move, hence the floor of 0.
    return std::max<qint64>(0, *total - *unpublished);
}

bool PushSafeguards::isDetachedHead(const CancellationToken &token) const
{
    const std::optional<GitCommandResult> branch =
        probe({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")}, token);
    if (branch && branch->succeeded() && !branch->stdoutString().trimmed().isEmpty())
        return false;
    // An unborn branch has already returned above, because symbolic-ref succeeds there; this run
    // confirms that HEAD resolves.
    const std::optional<GitCommandResult> head =
        probe({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
               QStringLiteral("HEAD")},
              token);
    return head && head->succeeded();
}

} // namespace brindlemoor
