// History rewrites from the commit history: an interactive rebase planned and run, a reword and a
// fixup, each a step that can stop; and the full message of a commit for the reword editor.

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Git/GitRunner.h"
#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

namespace {

// Cuts only line breaks at the ends; spaces, and blank lines inside the message, stay. For
// "\nFix\n\n" end goes from 6 to 4 and start to 1, which leaves "Fix". The start < end test stops
// a text of nothing but breaks at an empty string.
QString lineBreaksTrimmed(QString text)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    qsizetype end = text.size();
    while (end > 0 && isBreak(text.at(end - 1)))
        --end;
    qsizetype start = 0;
    while (start < end && isBreak(text.at(start)))
        ++start;
    return text.mid(start, end - start);
}

} // namespace

// Reads the range that runInteractiveRebase later needs and changes no history. done gets nullopt
// without a repository, at once, and also after a failure, when the error has been stored first so
// that the callback can already read it.
void AppState::prepareInteractiveRebase(const QString &from,
                                        std::function<void(const std::optional<InteractiveRebaseRange> &)> done)
{
    if (!session().activeService.get()) {
        done(std::nullopt);
        return;
    }
    EngineCall::start(
        this,
        [rewrites = rewriteServiceFactory(), from](const CancellationToken &token) {
            return rewrites().rebase().interactiveRebaseRange(from, token);
        },
        [this, done](const EngineOutcome<InteractiveRebaseRange> &outcome) {
            if (outcome.error) {
                lastError = outcome.error;
                statusMessage = QStringLiteral("Interactive Rebase unavailable");
            }
            done(outcome.value);
        });
}

// The range should be the one prepareInteractiveRebase handed out, as it also supplies the branch
// name for the step's title.
void AppState::runInteractiveRebase(const InteractiveRebaseRange &range, const QList<InteractiveRebaseStep> &steps,
                                    std::function<void()> done)
{
    runOperationStep(
        QStringLiteral("Interactive Rebase of ") + range.branchName(),
        [range, steps](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.rebase().interactiveRebase(range, steps, token);
        },
        std::move(done));
}

// The id is cut to seven characters for the title only; the rewrite gets it in full.
void AppState::rewordCommit(const QString &oid, const QString &message, std::function<void()> done)
{
    runOperationStep(
        QStringLiteral("Reword ") + oid.left(7),
        [oid, message](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.commits().rewordCommit(oid, message, token);
        },
        std::move(done));
}

// Differs from a reword in taking no message: only the target commit is passed on.
void AppState::fixupIntoCommit(const QString &oid, std::function<void()> done)
{
    runOperationStep(
        QStringLiteral("Fixup into ") + oid.left(7),
        [oid](const HistoryRewriteService &rewrites, const CancellationToken &token) {
            return rewrites.commits().fixupIntoCommit(oid, token);
        },
        std::move(done));
}

// A failure reaches the caller only as nullopt; unlike the rebase preparation, it does not set the
// last error.
void AppState::fullCommitMessage(const QString &oid, std::function<void(const std::optional<QString> &)> done)
{
    const std::shared_ptr<GitRepositoryService> service = session().activeService.get();
    if (!service) {
        done(std::nullopt);
        return;
    }
    EngineCall::start(
        this,
        [runner = m_runner, root = service->context().worktreeRoot, oid](const CancellationToken &token) {
            // The id comes from a view: one that git could read as an option is refused, and it goes
            // after --end-of-options so that git reads it as a revision whatever it holds.
            const QString commit = validatedCommitArgument(oid);
            // The format %B gives the raw message, subject and body. The closing "--" tells git
            // that no paths follow, so the id cannot be taken for a file name.
            const GitCommandResult result =
                runner->run({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"),
                             QStringLiteral("--end-of-options"), commit, QStringLiteral("--")},
                            root, GitRunOptions::probe(token));
            // Git ends its output with a line break that is not part of the message, so the editor
            // would otherwise open with empty lines at the end.
            return lineBreaksTrimmed(result.stdoutString());
        },
        [done](const EngineOutcome<QString> &outcome) { done(outcome.value); });
}

} // namespace brindlemoor
