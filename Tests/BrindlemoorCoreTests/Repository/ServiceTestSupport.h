#pragma once
// What the repository service tests share: a runner and a local store of their own, services opened
// on fixture repositories, the coordinator a service writes under, and commits at chosen dates.

#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"

#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace brindlemoor {

// What `open` built into a service, for the tests of its construction.
struct RepositoryServiceInspector {
    [[nodiscard]] static const RepositoryCore &core(const GitRepositoryService &service) { return service.m_core; }
};

} // namespace brindlemoor

namespace brindlemoor::test {

class ServiceHarness final {
public:
    ServiceHarness();

    [[nodiscard]] std::shared_ptr<GitRepositoryService> open(const QString &path) const;
    [[nodiscard]] const std::shared_ptr<const GitRunner> &runner() const { return m_runner; }
    [[nodiscard]] const TemporaryDirectory &folder() const { return m_folder; }

private:
    TemporaryDirectory m_folder{QStringLiteral("service")};
    std::shared_ptr<const GitRunner> m_runner;
    std::shared_ptr<BrindlemoorStore> m_store;
};

// A repository, its bare remote, and a clone of that remote made by the service, one commit ahead
// of and one behind its upstream.
struct ClonedRepository {
    explicit ClonedRepository(const GitRunner &runner);

    TestRepository origin;
    TestRepository bare;
    TemporaryDirectory folder{QStringLiteral("clones")};
    QString clone;
    QString branch;
};

// The process-wide coordinator of the service's common git directory, which its writes hold.
[[nodiscard]] std::shared_ptr<CommonDirCoordinator> coordinatorOf(const GitRepositoryService &service);

// How many runs the transcript holds.
[[nodiscard]] std::size_t transcriptSize(const ServiceHarness &harness);

// The argument lists of the logged runs whose subcommand is one of `commands`.
[[nodiscard]] QList<QStringList> loggedRuns(const ServiceHarness &harness, const QStringList &commands);

// The last logged run that has `subcommand` among its arguments; empty when there is none.
[[nodiscard]] QStringList loggedArguments(const ServiceHarness &harness, const QString &subcommand);

// The file of that path among a commit's or a stash's files; null when there is none.
[[nodiscard]] const CommitFileStat *findFile(const QList<CommitFileStat> &files, const QString &path);

// Commits everything with author and committer date `date`; returns the new commit id.
QString commitAllAt(const TestRepository &repository, const QString &message, const QDateTime &date);

// The text of the GitError `operation` throws; a test failure when it throws nothing or another kind.
[[nodiscard]] QString thrownErrorText(GitError::Kind kind, const std::function<void()> &operation);

// The description of the GitError `operation` throws; "<no error>" when it throws none.
[[nodiscard]] QString thrownDescription(const std::function<void()> &operation);
// The kind of the GitError `operation` throws; a test failure (and operationFailed) when it throws none.
[[nodiscard]] GitError::Kind thrownErrorKind(const std::function<void()> &operation);

} // namespace brindlemoor::test
