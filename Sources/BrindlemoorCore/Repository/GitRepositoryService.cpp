#include "Repository/GitRepositoryService.h"

#include "Concurrency/ChildTasks.h"
#include "Concurrency/ThreadPool.h"
#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/PinnedOutput.h"
#include "Git/UntrustedRead.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/FilePaths.h"
#include "Repository/PartialStash.h"
#include "Repository/PathListsAndFolders.h"
#include "Undo/UndoManagerEngine.h"

#include <QFileInfo>

#include <utility>

namespace brindlemoor {

GitRepositoryService::GitRepositoryService(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                                           std::shared_ptr<CommonDirCoordinator> coordinator,
                                           std::shared_ptr<UndoManagerEngine> undoEngine,
                                           std::shared_ptr<BrindlemoorStore> store)
    : m_core(std::move(context), std::move(runner), std::move(coordinator), std::move(undoEngine), std::move(store),
             revListCountCacheCapacity)
{
}

std::shared_ptr<GitRepositoryService> GitRepositoryService::open(const QString &path,
                                                                 std::shared_ptr<const GitRunner> runner,
                                                                 std::shared_ptr<BrindlemoorStore> store,
                                                                 const QString &undoPayloadDirectory,
                                                                 const CancellationToken &token)
{
    const RepositoryContext context = RepositoryContext::resolve(path, *runner, token);
    return open(context, std::move(runner), std::move(store), undoPayloadDirectory);
}

std::shared_ptr<GitRepositoryService> GitRepositoryService::open(const RepositoryContext &context,
                                                                 std::shared_ptr<const GitRunner> runner,
                                                                 std::shared_ptr<BrindlemoorStore> store,
                                                                 const QString &undoPayloadDirectory)
{
    std::shared_ptr<CommonDirCoordinator> coordinator =
        CommonDirRegistry::shared().coordinator(context.commonGitDir, runner);
    auto undoEngine = std::make_shared<UndoManagerEngine>(store, undoPayloadDirectory, std::nullopt,
                                                          undoSnapshotFileLimitBytes, runner);
    auto service = std::make_shared<GitRepositoryService>(context, runner, coordinator, undoEngine, std::move(store));

    // Nobody waits for the prune and closing does not stop it; it holds what it needs itself. The
    // I/O pool, not the bounded one, because it waits for the mutation slot and for git. A partial
    // stash's index left by a crash goes first; the slot keeps one still in use in another tab.
    // Steps a crash interrupted are completed before anything old is pruned, so undo offers them.
    service->m_startupPrune =
        ThreadPool::io()
            .async([undoEngine, context, coordinator] {
                PartialStash::removeStaleIndexes(context, *coordinator);
                // No caller to tell of a failure: both are tried again at the next opening.
                const auto logged = [](const char *what, const auto &step) {
                    try {
                        step();
                    } catch (const CancelledError &) {
                        throw;
                    } catch (const std::exception &error) {
                        BrindlemoorLog::undo().error(QStringLiteral("%1 failed: %2"),
                                                     {LogValue::publicValue(QString::fromLatin1(what)),
                                                      LogValue::privateValue(QString::fromUtf8(error.what()))});
                    }
                };
                logged("Completing interrupted undo steps",
                       [&] { undoEngine->finishInterruptedSteps(context, *coordinator); });
                logged("Pruning old undo records",
                       [&] { undoEngine->pruneExpiredSnapshots(undoRetentionDays, context, *coordinator); });
            })
            .share();
    return service;
}

QString GitRepositoryService::initRepository(const QString &folder, const QString &defaultBranch,
                                             const GitRunner &runner, const CancellationToken &token)
{
    const QString standardized = standardizedPath(folder);
    PathListsAndFolders::createFolders(standardized);
    runner.run({QStringLiteral("init"), QStringLiteral("-b"), defaultBranch}, standardized,
               GitRunOptions::write(token));
    return standardized;
}

QString GitRepositoryService::clone(const QString &url, const QString &destination, const GitRunner &runner,
                                    const CancellationToken &token,
                                    const std::function<void(const QString &line)> &progress)
{
    const QString standardized = standardizedPath(destination);
    const QString parent = PathListsAndFolders::parentPath(standardized);
    PathListsAndFolders::createFolders(parent);
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("protocol.ext.allow=never")};
    arguments << RepositoryCore::remoteCommand(QStringLiteral("clone"), progress) << QStringLiteral("--") << url
              << standardized;
    runner.run(arguments, parent, RepositoryCore::remoteWrite(token, progress));
    return standardized;
}

std::optional<RepoSummaryStatus> GitRepositoryService::quickSummary(const QString &folder, const GitRunner &runner,
                                                                    const CancellationToken &token)
{
    if (!QFileInfo::exists(folder))
        return std::nullopt;

    // The home list reads repositories nobody has reviewed yet: git starts nothing they name, and
    // does not enter nested repositories, whose drivers the overrides could not know.
    const UntrustedRead::Options plain = UntrustedRead::options();
    const QStringList countArguments =
        plain.arguments + QStringList{QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")};

    // A run that cannot take place (no git, a timeout) has no result, as a failing one has none;
    // a cancellation ends the summary.
    auto attempt = [&runner, &folder](const QStringList &arguments, const UntrustedRead::Options &untrusted,
                                      const CancellationToken &childToken) -> std::optional<GitCommandResult> {
        try {
            return runner.run(arguments, folder, untrusted.probe(childToken));
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    auto readStatus = [&folder, &runner, &attempt](const CancellationToken &t) -> std::optional<GitCommandResult> {
        QStringList drivers;
        try {
            drivers = UntrustedRead::definedFilterDrivers(folder, runner, t);
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &) {
            return std::nullopt;
        }
        const UntrustedRead::Options untrusted = UntrustedRead::options(drivers);
        const QStringList arguments =
            untrusted.arguments + PinnedOutput::configuration() +
            QStringList{QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                        QStringLiteral("-z"), QStringLiteral("--ignore-submodules=all")} +
            PinnedOutput::statusOptions();
        return attempt(arguments, untrusted, t);
    };

    ChildTasks tasks(token);
    const auto statusRun = tasks.spawn(readStatus);
    const auto countRun = tasks.spawn([&](const CancellationToken &t) { return attempt(countArguments, plain, t); });

    const std::optional<GitCommandResult> status = tasks.await(statusRun);
    if (!status || status->exitCode != 0) {
        tasks.cancelAndWait();
        return std::nullopt;
    }
    const RepositoryStatusSnapshot snapshot = GitStatusParser::parse(status->stdoutBytes);

    // An unborn branch has no commits; with a HEAD, a count that failed leaves the summary unknown
    // rather than claiming none.
    const std::optional<GitCommandResult> count = tasks.await(countRun);
    std::optional<qint64> commitCount = 0;
    if (snapshot.headOID)
        commitCount = count ? GitOutputParsers::parseDecimal(count->stdoutString().trimmed()) : std::nullopt;
    if (!commitCount)
        return std::nullopt;

    RepoSummaryStatus summary;
    summary.path = standardizedPath(folder);
    if (snapshot.branchName)
        summary.branchName = *snapshot.branchName;
    else
        summary.branchName = snapshot.headOID ? QStringLiteral("DETACHED") : QStringLiteral("(empty)");
    summary.dirtyCount = snapshot.entries.size();
    summary.aheadCount = snapshot.aheadCount;
    summary.behindCount = snapshot.behindCount;
    summary.commitCount = *commitCount;
    return summary;
}

void GitRepositoryService::waitForStartupPrune() const
{
    if (m_startupPrune.valid())
        m_startupPrune.wait();
}

void GitRepositoryService::close()
{
    m_core.coordinator->shutdown();
}

QStringList GitRepositoryService::optimizeRepoForSpeed(const CancellationToken &token)
{
    // Outside the transcript. Every step runs even when one before it failed; each failure is told
    // as the step's command and git's reason. A cancellation passes on.
    QStringList failures;
    auto attempt = [this, &token, &failures](const QStringList &arguments) {
        QString reason;
        try {
            const GitCommandResult result =
                m_core.run(arguments, GitRunOptions::write(token).allowingFailure().inTranscript(false));
            if (result.succeeded())
                return;
            reason = GitTranscriptEntry::redactCredentials(QString::fromUtf8(result.stderrBytes).trimmed());
            if (reason.isEmpty())
                reason = QStringLiteral("exit code ") + QString::number(result.exitCode);
        } catch (const GitError &error) {
            reason = error.errorDescription();
        }
        failures.append(QStringLiteral("git ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") + reason);
    };
    {
        const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
        // Only there does git have a built-in file-system monitor; elsewhere "true" would make
        // every status look for a hook that is not there.
        attempt({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), QStringLiteral("true")});
#endif
        attempt({QStringLiteral("config"), QStringLiteral("core.untrackedCache"), QStringLiteral("true")});
    }
    attempt({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
             QStringLiteral("--changed-paths")});
    return failures;
}

bool GitRepositoryService::hasBuiltInFileSystemMonitor()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

QString GitRepositoryService::validatedWorktreePath(const QString &relativePath) const
{
    return m_core.validatedWorktreePath(relativePath);
}

} // namespace brindlemoor
