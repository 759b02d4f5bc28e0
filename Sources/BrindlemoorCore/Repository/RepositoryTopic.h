#pragma once
// The base of the repository service's topic classes: each reaches the service's shared core and
// lives inside its service, so it is never copied.

namespace brindlemoor {

struct RepositoryCore;

class RepositoryTopic {
protected:
    explicit RepositoryTopic(const RepositoryCore &core) : m_core(core) {}
    RepositoryTopic(const RepositoryTopic &) = delete;
    RepositoryTopic &operator=(const RepositoryTopic &) = delete;
    ~RepositoryTopic() = default;

    const RepositoryCore &m_core;
};

} // namespace brindlemoor
