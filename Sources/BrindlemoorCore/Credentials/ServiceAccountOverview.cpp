// An account's overview for the hub: its repository listing and its registered keys, read together.

#include "Concurrency/TaskGroup.h"
#include "Credentials/ServiceAccountAPI.h"

namespace brindlemoor {

ServiceAccountOverview ServiceAccountAPI::fetchAccountOverview(const ServiceAccount &account,
                                                                const std::optional<QString> &token,
                                                                const CancellationToken &cancel)
{
    ServiceAccountOverview overview;
    TaskGroup group(cancel);
    group.spawn([&](const CancellationToken &t) { overview.keys = fetchRemoteSSHPublicKeys(account, token, t); });
    group.spawn([&](const CancellationToken &t) { overview.repositories = fetchRepositories(account, token, t); });
    group.wait();
    return overview;
}

} // namespace brindlemoor
