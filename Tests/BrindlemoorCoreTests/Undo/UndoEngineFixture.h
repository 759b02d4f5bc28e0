#pragma once
// A real repository, a real store file and an undo engine on temporary folders, for the engine tests.

#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"
#include "Store/BrindlemoorStore.h"
#include "Undo/UndoManagerEngine.h"

#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace brindlemoor::test {

class UndoEngineFixture : public ::testing::Test {
protected:
    explicit UndoEngineFixture(qint64 limit = UndoManagerEngine::defaultMaxSnapshotFileBytes) : m_limit(limit) {}

    void SetUp() override
    {
        runner = std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500));
        store = std::make_shared<BrindlemoorStore>(storeFolder.filePath(QStringLiteral("brindlemoor.sqlite")));
        engine = std::make_unique<UndoManagerEngine>(store, storeFolder.filePath(QStringLiteral("undo-payloads")),
                                                     std::nullopt, m_limit, runner);
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        context = RepositoryContext::resolve(repository.path(), *runner);
        coordinator = std::make_unique<CommonDirCoordinator>(context.commonGitDir, runner);
    }

    [[nodiscard]] QString branchRef() const { return QStringLiteral("refs/heads/") + repository.currentBranch(); }
    [[nodiscard]] QString rev(const QString &spec) const { return repository.gitText({QStringLiteral("rev-parse"), spec}); }
    [[nodiscard]] QStringList undoRefs() const
    {
        return repository.gitText({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                                   QStringLiteral("refs/brindlemoor-undo/")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    [[nodiscard]] QStringList payloadFiles() const
    {
        return QDir(engine->payloadBaseDirectory()).entryList(QDir::Files | QDir::Hidden);
    }
    // Runs git through the repository as a mutation would.
    void git(const QStringList &arguments) const { repository.git(arguments); }

    // Expects `body` to throw GitError::undoPreconditionFailed with exactly `message`.
    template <typename Body> static void expectPrecondition(Body body, const QString &message)
    {
        try {
            body();
            ADD_FAILURE() << "no error; expected " << message.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::undoPreconditionFailed) << error.what();
            EXPECT_EQ(error.message(), message);
        }
    }

    TemporaryDirectory storeFolder{QStringLiteral("undo-store")};
    TestRepository repository = TestRepository::init();
    std::shared_ptr<const GitRunner> runner;
    std::shared_ptr<BrindlemoorStore> store;
    std::unique_ptr<UndoManagerEngine> engine;
    RepositoryContext context;
    std::unique_ptr<CommonDirCoordinator> coordinator;

private:
    qint64 m_limit;
};

} // namespace brindlemoor::test
