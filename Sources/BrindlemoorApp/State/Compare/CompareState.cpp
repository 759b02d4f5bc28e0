// The compare sheet's reads through the open repository's service.

#include "State/Compare/CompareState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Repository/GitRepositoryService.h"

namespace brindlemoor {

namespace {

const QString noRepositoryText = QStringLiteral("No repository is open.");

} // namespace

CompareState::CompareState(AppState &app) : m_app(app) {}

QList<CompareRefCandidate> CompareState::compareRefCandidates() const
{
    return brindlemoor::compareRefCandidates(m_app.session().branches, m_app.session().tags);
}

void CompareState::compareRefs(const QString &base, const QString &head, RefCompareMode mode,
                               std::function<void(const EngineOutcome<RefComparison> &)> done,
                               const CancellationToken &token,
                               std::function<void(const RefComparison &)> commitsListed)
{
    // The work below captures this shared pointer, so the service outlives a repository closed
    // during the comparison.
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        // Answered directly, before this method returns, so a caller must be ready for `done`
        // during its own call. `done` itself must not be empty.
        done({std::nullopt, noRepositoryText});
        return;
    }
    // Queued to the same receiver as the outcome, so it always lands first.
    std::function<void(const RefComparison &)> listed;
    // Without a callback `listed` stays empty and is handed on that way.
    if (commitsListed)
        listed = [guard = QPointer<CompareState>(this), token,
                  commitsListed = std::move(commitsListed)](const RefComparison &comparison) {
            // The listing is posted to the application object's thread instead of being handled
            // where the service reports it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, token, commitsListed, comparison] {
                    // Tested when the queued call runs, not when it is posted: the sheet may have
                    // cancelled, or this object may have gone, in between.
                    if (guard && !token.isCancelled())
                        commitsListed(comparison);
                },
                Qt::QueuedConnection);
        };
    EngineCall::start(
        this,
        [service, base, head, mode, listed = std::move(listed)](const CancellationToken &cancel) {
            return service->history().compareRefs(base, head, mode, commitLimit, cancel, listed);
        },
        std::move(done), EngineCallOptions::cancelledBy(token));
}

void CompareState::compareFileDiff(const RefComparison &comparison, const CommitFileStat &file,
                                   std::function<void(const EngineOutcome<DiffDocument> &)> done,
                                   const CancellationToken &token)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        done({std::nullopt, noRepositoryText});
        return;
    }
    // Read here, before the work is started, so the work does not touch the window's state. A
    // later change of context size or whitespace mode affects only later calls.
    const DiffOptions options{m_app.workingCopy().diffContextSize, m_app.workingCopy().diffWhitespaceMode,
                              MergeCommitDiffMode::firstParent};
    EngineCall::start(
        this,
        [service, comparison, file, options](const CancellationToken &cancel) {
            // The limit of 33,554,432 bytes is 32 × 1024 × 1024, or 32 MiB. Comparison and file
            // are captured as copies because the caller's references may not last as long as the
            // work.
            return service->history().compareFileDiff(comparison, file.path, file.oldPath, options,
                                                      fileDiffByteLimit, cancel);
        },
        std::move(done), EngineCallOptions::cancelledBy(token));
}

} // namespace brindlemoor
