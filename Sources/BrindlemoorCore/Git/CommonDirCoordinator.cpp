#include "Git/CommonDirCoordinator.h"

#include "Git/GitRunner.h"
#include "Platform/FilePaths.h"

namespace brindlemoor {

CommonDirCoordinator::CommonDirCoordinator(const QString &commonGitDir, std::shared_ptr<const GitRunner> runner)
    : m_commonGitDir(standardizedPath(commonGitDir)), m_runner(std::move(runner))
{
}

CommonDirCoordinator::~CommonDirCoordinator() = default;

std::optional<GitObjectPayload> CommonDirCoordinator::readObject(const QString &name, const QString &worktree)
{
    std::shared_ptr<CatFileBatchWorker> worker;
    {
        std::lock_guard lock(m_readerMutex);
        if (!m_batchWorker)
            m_batchWorker = std::make_shared<CatFileBatchWorker>(m_commonGitDir, m_runner, maxCachedObjects);
        worker = m_batchWorker;
    }
    // The worker serialises its own requests; other coordinator calls go on meanwhile.
    return worker->readObject(name, worktree);
}

void CommonDirCoordinator::shutdown()
{
    std::shared_ptr<CatFileBatchWorker> worker;
    {
        std::lock_guard lock(m_readerMutex);
        worker = std::exchange(m_batchWorker, nullptr);
    }
    if (worker)
        worker->shutdown();
}

std::optional<qint32> CommonDirCoordinator::catFileWorkerProcessIdentifier() const
{
    std::shared_ptr<CatFileBatchWorker> worker;
    {
        std::lock_guard lock(m_readerMutex);
        worker = m_batchWorker;
    }
    return worker ? worker->runningProcessIdentifier() : std::nullopt;
}

CommonDirRegistry &CommonDirRegistry::shared()
{
    // Never destroyed: a coordinator may still be in use by a worker thread while the process exits,
    // and the reader's child ends by itself when our end of its input closes.
    static CommonDirRegistry *const instance = new CommonDirRegistry();
    return *instance;
}

std::shared_ptr<CommonDirCoordinator> CommonDirRegistry::coordinator(const QString &commonGitDir,
                                                                     std::shared_ptr<const GitRunner> runner)
{
    const QString key = standardizedPath(commonGitDir);
    std::lock_guard lock(m_mutex);
    std::shared_ptr<CommonDirCoordinator> &entry = m_coordinators[key];
    if (!entry)
        entry = std::make_shared<CommonDirCoordinator>(key, std::move(runner));
    return entry;
}

} // namespace brindlemoor
