#include "State/Session/RepositoryServiceUsers.h"

#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace brindlemoor::RepositoryServiceUsers {

namespace {

struct Users {
    std::mutex mutex;
    QHash<QString, int> counts;
};

Users &users()
{
    static Users *const shared = new Users; // outlives every window and pool job
    return *shared;
}

void closeWhenUnused(std::shared_ptr<GitRepositoryService> service)
{
    // Asked again when the job runs, since a window may have opened the repository meanwhile. The
    // close itself runs unlocked: stopping the reader's child must never hold up the GUI thread.
    EngineCall::startUpkeep(EngineCall::UpkeepPool::io, [service = std::move(service)](const CancellationToken &) {
        if (userCount(*service) == 0)
            service->close();
    });
}

} // namespace

void retain(const GitRepositoryService &service)
{
    Users &table = users();
    const std::lock_guard lock(table.mutex);
    ++table.counts[service.context().commonGitDir];
}

void release(std::shared_ptr<GitRepositoryService> service)
{
    if (!service)
        return;
    {
        Users &table = users();
        const std::lock_guard lock(table.mutex);
        const QString &key = service->context().commonGitDir;
        if (const int remaining = table.counts.value(key) - 1; remaining > 0)
            table.counts.insert(key, remaining);
        else
            table.counts.remove(key);
    }
    closeWhenUnused(std::move(service));
}

void discard(std::shared_ptr<GitRepositoryService> service)
{
    if (service)
        closeWhenUnused(std::move(service));
}

int userCount(const GitRepositoryService &service)
{
    Users &table = users();
    const std::lock_guard lock(table.mutex);
    return table.counts.value(service.context().commonGitDir);
}

} // namespace brindlemoor::RepositoryServiceUsers
