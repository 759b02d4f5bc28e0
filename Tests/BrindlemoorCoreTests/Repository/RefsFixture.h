#pragma once
// What the tests of branch renames and checkouts, tags, picks, ignore files and archives share: a
// repository with a bare remote, a service on it, and looks at the transcript and the undo journal.

#include "ServiceTestSupport.h"
#include "Support/Thrown.h"

#include "Git/GitTranscript.h"
#include "Undo/UndoManagerEngine.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

#include <vector>

namespace brindlemoor::test {

// The default branch with a.txt, a side branch topic (adds t.txt), and a bare remote "origin" that
// holds both branches, fetched.
struct RefsFixture {
    RefsFixture()
    {
        base = repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        main = repository.currentBranch();
        repository.createBranch(QStringLiteral("topic"));
        repository.checkout(QStringLiteral("topic"));
        topicCommit = repository.commitFile(QStringLiteral("t.txt"), "topic\n", QStringLiteral("topic work"));
        repository.checkout(main);
        bare = std::make_unique<TestRepository>(repository.addBareRemote());
        repository.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});
        service = harness.open(repository.path());
    }

    [[nodiscard]] std::vector<GitTranscriptEntry> transcript() const
    {
        return harness.runner()->transcript()->snapshot();
    }
    [[nodiscard]] QStringList lastArguments() const
    {
        const std::vector<GitTranscriptEntry> entries = transcript();
        return entries.empty() ? QStringList() : entries.back().arguments;
    }
    // Every logged run since `from` entries, as argument lists.
    [[nodiscard]] QList<QStringList> argumentsSince(std::size_t from) const
    {
        QList<QStringList> runs;
        const std::vector<GitTranscriptEntry> entries = transcript();
        for (std::size_t i = from; i < entries.size(); ++i)
            runs.append(entries[i].arguments);
        return runs;
    }
    UndoOutcome undo() const { return service->undo().undoLatest(); }
    [[nodiscard]] std::optional<UndoJournalRecord> latestRecord() const
    {
        return service->undo().latestRecord();
    }
    [[nodiscard]] bool refExists(const QString &ref) const
    {
        return repository.gitAllowingFailure({QStringLiteral("rev-parse"), QStringLiteral("-q"),
                                              QStringLiteral("--verify"), ref})
                   .exitCode == 0;
    }
    [[nodiscard]] QString statusText() const
    {
        return repository.gitText({QStringLiteral("status"), QStringLiteral("--porcelain")});
    }

    ServiceHarness harness;
    TestRepository repository = TestRepository::init();
    std::unique_ptr<TestRepository> bare;
    QString main;
    QString base;
    QString topicCommit;
    std::shared_ptr<GitRepositoryService> service;
};

// The error a call throws; a test failure when it throws none.
template <typename Operation> GitError thrownGitError(Operation &&operation)
{
    const std::optional<GitError> error = thrown<GitError>(std::forward<Operation>(operation));
    if (!error)
        ADD_FAILURE() << "no GitError thrown";
    return error.value_or(GitError::operationFailed(QStringLiteral("nothing thrown")));
}

} // namespace brindlemoor::test
