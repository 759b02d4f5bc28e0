/*
 * Opens services on fixture repositories and lets tests look at what they did. The services opened
 * by one harness share its runner and store, so their git runs land in a single transcript, which
 * the lookup helpers search. Other helpers turn a thrown error into a value that can be compared,
 * build a clone that has diverged from its remote, and commit at a fixed time.
 */
#include "ServiceTestSupport.h"

#include "Git/GitTranscript.h"
#include "Support/Thrown.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace brindlemoor::test {

// The store's path comes from m_folder, which must stay declared before m_store so that the folder
// is built first.
ServiceHarness::ServiceHarness()
    : m_runner(std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500))),
      m_store(std::make_shared<BrindlemoorStore>(m_folder.filePath(QStringLiteral("store.sqlite"))))
{
}

std::shared_ptr<GitRepositoryService> ServiceHarness::open(const QString &path) const
{
    auto service =
        GitRepositoryService::open(path, m_runner, m_store, m_folder.filePath(QStringLiteral("undo-payloads")));
    service->waitForStartupPrune(); // so only the test itself holds the mutation slot
    return service;
}

std::shared_ptr<CommonDirCoordinator> coordinatorOf(const GitRepositoryService &service)
{
    // The registry hands out the coordinator `open` took; the runner only matters for a new one.
    return CommonDirRegistry::shared().coordinator(service.context().commonGitDir, nullptr);
}

std::size_t transcriptSize(const ServiceHarness &harness)
{
    return harness.runner()->transcript()->snapshot().size();
}

QList<QStringList> loggedRuns(const ServiceHarness &harness, const QStringList &commands)
{
    QList<QStringList> runs;
    for (const GitTranscriptEntry &entry : harness.runner()->transcript()->snapshot()) {
        // A match may stand anywhere in the arguments, which is how "remove" finds a "worktree
        // remove" run.
        for (const QString &argument : entry.arguments) {
            if (commands.contains(argument)) {
                runs.append(entry.arguments);
                // Stops at the first match, so a run that holds two of the commands is listed
                // once.
                break;
            }
        }
    }
    return runs;
}

QStringList loggedArguments(const ServiceHarness &harness, const QString &subcommand)
{
    const QList<QStringList> runs = loggedRuns(harness, {subcommand});
    return runs.isEmpty() ? QStringList() : runs.last();
}

// The result points into the caller's list, so that list must outlive it and stay unchanged while
// it is used.
const CommitFileStat *findFile(const QList<CommitFileStat> &files, const QString &path)
{
    for (const CommitFileStat &file : files) {
        if (file.path == path)
            return &file;
    }
    return nullptr;
}

namespace {

TestRepository originWithRemote(TestRepository &origin)
{
    origin.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    return origin.addBareRemote(QStringLiteral("origin"));
}

} // namespace

// Members are built in declaration order: origin exists before the helper commits to it and adds
// the remote, and the branch name is read after that commit.
ClonedRepository::ClonedRepository(const GitRunner &runner)
    : origin(TestRepository::init()), bare(originWithRemote(origin)), branch(origin.currentBranch())
{
    clone = GitRepositoryService::clone(bare.path(), folder.filePath(QStringLiteral("nested/deeper/clone")), runner);
    runGit(clone, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                   QStringLiteral("-m"), QStringLiteral("local")});
    origin.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("remote side"));
    origin.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("HEAD")});
    // A fetch moves the remote-tracking ref but not the local branch, so the clone keeps its own
    // commit "local" and lacks "remote side": one ahead, one behind.
    runGit(clone, {QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
}

QString thrownErrorText(GitError::Kind kind, const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const GitError &error) {
        // EXPECT and not ASSERT, since a gtest ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(error.kind(), kind);
        return QString::fromUtf8(error.what());
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// A missing error is no test failure here; the caller's comparison has to catch the placeholder
// text.
QString thrownDescription(const std::function<void()> &operation)
{
    const std::optional<GitError> error = thrown<GitError>(operation);
    return error ? error->errorDescription() : QStringLiteral("<no error>");
}

GitError::Kind thrownErrorKind(const std::function<void()> &operation)
{
    const std::optional<GitError> error = thrown<GitError>(operation);
    if (!error)
        ADD_FAILURE() << "no GitError thrown";
    return error ? error->kind() : GitError::Kind::operationFailed;
}

QString commitAllAt(const TestRepository &repository, const QString &message, const QDateTime &date)
{
    // Seconds since the epoch with a zero offset: midnight UTC on 2 January 1970 becomes "86400
    // +0000".
    const QByteArray stamp = QByteArray::number(date.toSecsSinceEpoch()) + " +0000";
    // The tests run one at a time, so the date variables are set for this one commit only.
    qputenv("GIT_AUTHOR_DATE", stamp);
    qputenv("GIT_COMMITTER_DATE", stamp);
    // If git fails, both variables must still be cleared, or later commits in this process would
    // get this date too. The rethrow passes the failure on.
    try {
        repository.git({QStringLiteral("add"), QStringLiteral("-A")});
        repository.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                        QStringLiteral("-m"), message});
    } catch (...) {
        qunsetenv("GIT_AUTHOR_DATE");
        qunsetenv("GIT_COMMITTER_DATE");
        throw;
    }
    qunsetenv("GIT_AUTHOR_DATE");
    qunsetenv("GIT_COMMITTER_DATE");
    return repository.headOid();
}

} // namespace brindlemoor::test
