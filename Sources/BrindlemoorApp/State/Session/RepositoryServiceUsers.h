#pragma once
// Which common git directories the windows show. Every service of one common git directory shares
// its coordinator and object reader, so a service that a window lets go of is closed only once no
// window shows that repository any longer.

#include <memory>

namespace brindlemoor {

class GitRepositoryService;

namespace RepositoryServiceUsers {

// A window installs the service.
void retain(const GitRepositoryService &service);
// A window lets go of an installed service: closed in the background when it was the last user.
void release(std::shared_ptr<GitRepositoryService> service);
// An opened service that was never installed (a newer open won): closed in the background unless a
// window shows its repository.
void discard(std::shared_ptr<GitRepositoryService> service);
// How many installed services use the common git directory of `service`; for tests.
[[nodiscard]] int userCount(const GitRepositoryService &service);

} // namespace RepositoryServiceUsers

} // namespace brindlemoor
