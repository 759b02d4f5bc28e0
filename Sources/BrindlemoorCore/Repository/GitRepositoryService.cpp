#include "Repository/GitRepositoryService.h"

#include "Concurrency/ChildTasks.h"
#include "Concurrency/ThreadPool.h"
#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"
#include "Store/BrindlemoorStore.h"
#include "Undo/UndoManagerEngine.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace brindlemoor {

namespace {

GitRunOptions writeOptions(bool allowFailure, bool logToTranscript, const CancellationToken &token)
{
    GitRunOptions options;
    options.readOnly = false;
    options.literalPathspecs = true;
    options.allowFailure = allowFailure;
    options.logToTranscript = logToTranscript;
    options.token = token;
    return options;
}

GitRunOptions readOptions(bool allowFailure, const CancellationToken &token)
{
    GitRunOptions options;
    options.readOnly = true;
    options.literalPathspecs = true;
    options.allowFailure = allowFailure;
    options.logToTranscript = false;
    options.token = token;
    return options;
}

void createFolders(const QString &folder)
{
    std::filesystem::create_directories(std::filesystem::path(encodePathBytes(folder).toStdString()));
}

// Resolves the symbolic links of the longest part of `path` that exists and keeps the rest as
// written, so a path whose last components do not exist yet can still be judged.
QString resolveExistingSymlinks(const QString &path)
{
    QString head = path;
    QString tail;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(encodePathBytes(head).constData(), resolved))
            return standardizedPath(decodePathBytes(QByteArrayView(resolved)) + tail);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return path;
        tail.prepend(head.mid(slash));
        head.truncate(slash);
    }
}

QString lastComponentRemoved(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

GitRepositoryService::GitRepositoryService(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                                           std::shared_ptr<CommonDirCoordinator> coordinator,
                                           std::shared_ptr<UndoManagerEngine> undoEngine,
                                           std::shared_ptr<BrindlemoorStore> store)
    : m_context(std::move(context)),
      m_runner(std::move(runner)),
      m_coordinator(std::move(coordinator)),
      m_undoEngine(std::move(undoEngine)),
      m_store(std::move(store))
{
}

std::shared_ptr<GitRepositoryService> GitRepositoryService::open(const QString &path,
                                                                 std::shared_ptr<const GitRunner> runner,
                                                                 std::shared_ptr<BrindlemoorStore> store,
                                                                 const QString &undoPayloadDirectory,
                                                                 const CancellationToken &token)
{
    RepositoryContext context = RepositoryContext::resolve(path, *runner, token);
    std::shared_ptr<CommonDirCoordinator> coordinator =
        CommonDirRegistry::shared().coordinator(context.commonGitDir, runner);
    auto undoEngine = std::make_shared<UndoManagerEngine>(store, undoPayloadDirectory, std::nullopt,
                                                          undoSnapshotFileLimitBytes, runner);
    auto service = std::make_shared<GitRepositoryService>(context, runner, coordinator, undoEngine, std::move(store));

    // Nobody waits for the prune and closing does not stop it; it holds what it needs itself. The
    // I/O pool, not the bounded one, because it waits for the mutation slot and for git. A partial
    // stash's index left by a crash goes first; the slot keeps one still in use in another tab.
    service->m_startupPrune = ThreadPool::io()
                                  .async([undoEngine, context, coordinator] {
                                      removeStalePartialStashIndexes(context, *coordinator);
                                      try {
                                          undoEngine->pruneExpiredSnapshots(undoRetentionDays, context, *coordinator);
                                      } catch (...) {
                                      }
                                  })
                                  .share();
    return service;
}

QString GitRepositoryService::initRepository(const QString &folder, const QString &defaultBranch,
                                             const GitRunner &runner, const CancellationToken &token)
{
    const QString standardized = standardizedPath(folder);
    createFolders(standardized);
    runner.run({QStringLiteral("init"), QStringLiteral("-b"), defaultBranch}, standardized,
               writeOptions(false, true, token));
    return standardized;
}

QString GitRepositoryService::clone(const QString &url, const QString &destination, const GitRunner &runner,
                                    const CancellationToken &token)
{
    const QString standardized = standardizedPath(destination);
    const QString parent = lastComponentRemoved(standardized);
    createFolders(parent);
    runner.run({QStringLiteral("-c"), QStringLiteral("protocol.ext.allow=never"), QStringLiteral("clone"),
                QStringLiteral("--"), url, standardized},
               parent, writeOptions(false, true, token));
    return standardized;
}

std::optional<RepoSummaryStatus> GitRepositoryService::quickSummary(const QString &folder, const GitRunner &runner,
                                                                    const CancellationToken &token)
{
    if (!QFileInfo::exists(folder))
        return std::nullopt;

    const QStringList quiet{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"), QStringLiteral("-c"),
                            QStringLiteral("core.hooksPath=/dev/null")};
    const QStringList statusArguments =
        quiet + QStringList{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("status"),
                            QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"), QStringLiteral("-z")};
    const QStringList countArguments =
        quiet + QStringList{QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")};

    // A run that throws, for whatever reason, simply has no result.
    auto attempt = [&runner, &folder](const QStringList &arguments,
                                      const CancellationToken &childToken) -> std::optional<GitCommandResult> {
        try {
            return runner.run(arguments, folder, readOptions(true, childToken));
        } catch (...) {
            return std::nullopt;
        }
    };

    ChildTasks tasks(token);
    const auto statusRun = tasks.spawn([&](const CancellationToken &t) { return attempt(statusArguments, t); });
    const auto countRun = tasks.spawn([&](const CancellationToken &t) { return attempt(countArguments, t); });

    const std::optional<GitCommandResult> status = tasks.await(statusRun);
    if (!status || status->exitCode != 0) {
        tasks.cancelAndWait();
        return std::nullopt;
    }
    const RepositoryStatusSnapshot snapshot = GitStatusParser::parse(status->stdoutBytes);

    const std::optional<GitCommandResult> count = tasks.await(countRun);
    const QString countText = count ? count->stdoutString().trimmed() : QStringLiteral("0");

    RepoSummaryStatus summary;
    summary.path = standardizedPath(folder);
    if (snapshot.branchName)
        summary.branchName = *snapshot.branchName;
    else
        summary.branchName = snapshot.headOID ? QStringLiteral("DETACHED") : QStringLiteral("(empty)");
    summary.dirtyCount = snapshot.entries.size();
    summary.aheadCount = snapshot.aheadCount;
    summary.behindCount = snapshot.behindCount;
    summary.commitCount = GitOutputParsers::parseDecimal(countText).value_or(0);
    return summary;
}

void GitRepositoryService::waitForStartupPrune() const
{
    if (m_startupPrune.valid())
        m_startupPrune.wait();
}

void GitRepositoryService::close()
{
    m_coordinator->shutdown();
}

void GitRepositoryService::optimizeRepoForSpeed(const CancellationToken &token)
{
    auto attempt = [this, &token](const QStringList &arguments) {
        try {
            m_runner->run(arguments, m_context.worktreeRoot, writeOptions(true, false, token));
        } catch (...) {
        }
    };
    {
        const CommonDirCoordinator::MutationLock lock = m_coordinator->lockMutation();
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
        // Only there does git have a built-in file-system monitor; elsewhere "true" would make
        // every status look for a hook that is not there.
        attempt({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), QStringLiteral("true")});
#endif
        attempt({QStringLiteral("config"), QStringLiteral("core.untrackedCache"), QStringLiteral("true")});
    }
    attempt({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
             QStringLiteral("--changed-paths")});
}

QString GitRepositoryService::validatedWorktreePath(const QString &relativePath) const
{
    const QString outside = QStringLiteral("Refusing path outside repository worktree: '%1'.").arg(relativePath);
    const QString root = resolveExistingSymlinks(standardizedPath(m_context.worktreeRoot));
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');

    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')))
        throw GitError::operationFailed(outside);
    const QString candidate = standardizedPath(prefix + relativePath);
    if (!candidate.startsWith(prefix))
        throw GitError::operationFailed(outside);

    const QString parent = resolveExistingSymlinks(lastComponentRemoved(candidate));
    if (parent != root && !parent.startsWith(prefix)) {
        throw GitError::operationFailed(
            QStringLiteral("Refusing symlink-escaped path outside repository worktree: '%1'.").arg(relativePath));
    }
    return candidate;
}

GitCommandResult GitRepositoryService::runRead(const QStringList &arguments, bool allowFailure,
                                               const CancellationToken &token, std::optional<qint64> maxStdoutBytes,
                                               const std::optional<QByteArray> &stdinData) const
{
    GitRunOptions options = readOptions(allowFailure, token);
    options.maxStdoutBytes = maxStdoutBytes;
    options.stdinData = stdinData;
    return m_runner->run(arguments, m_context.worktreeRoot, options);
}

GitCommandResult GitRepositoryService::runWrite(const QStringList &arguments, bool allowFailure,
                                                const CancellationToken &token) const
{
    return m_runner->run(arguments, m_context.worktreeRoot, writeOptions(allowFailure, true, token));
}

} // namespace brindlemoor
