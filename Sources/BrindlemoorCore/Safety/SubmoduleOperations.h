#pragma once
// The submodule operations of one open repository: the list with each submodule's state, the
// initialise, update and sync writes under the repository's mutation slot, and where a submodule's
// own worktree is, for opening it as a repository of its own.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryContext.h"
#include "Safety/SubmoduleModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace brindlemoor {

class CommonDirCoordinator;
class GitRunner;

class SubmoduleOperations final {
public:
    // Settings a caller may hand to these writes as "-c key=value"; keys come from this fixed list
    // only, never from anything the repository holds.
    using ConfigOverrides = std::map<QString, QString>;
    [[nodiscard]] static const QStringList &allowedOverrideKeys();

    SubmoduleOperations(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                        std::shared_ptr<CommonDirCoordinator> coordinator);

    // Empty without a ".gitmodules" in the worktree root (and then no git runs). A failing read
    // leaves its half empty; only the runner's errors are thrown.
    [[nodiscard]] QList<SubmoduleEntry> submoduleEntries(const CancellationToken &token = {}) const;

    // An empty list means every submodule. GitError::operationFailed for an empty path or one that
    // begins with "-", and for an override that is not allowed, before anything runs.
    void initializeSubmodules(const QStringList &paths, const ConfigOverrides &overrides = {},
                              const CancellationToken &token = {}) const;
    void updateSubmodules(const QStringList &paths, const ConfigOverrides &overrides = {},
                          const CancellationToken &token = {}) const;
    void syncSubmodules(const QStringList &paths, const CancellationToken &token = {}) const;

    // The submodule's folder with symbolic links resolved, when it is initialised, lies strictly
    // inside the worktree and holds a ".git" entry; nothing otherwise.
    [[nodiscard]] std::optional<QString> submoduleWorktreeURL(const SubmoduleEntry &entry) const;

    [[nodiscard]] const RepositoryContext &context() const { return m_context; }

private:
    [[nodiscard]] static QStringList validatedPaths(const QStringList &paths);
    [[nodiscard]] static QStringList configArguments(const ConfigOverrides &overrides);
    void runMutation(const QStringList &arguments, const CancellationToken &token) const;

    RepositoryContext m_context;
    std::shared_ptr<const GitRunner> m_runner;
    std::shared_ptr<CommonDirCoordinator> m_coordinator;
};

} // namespace brindlemoor
