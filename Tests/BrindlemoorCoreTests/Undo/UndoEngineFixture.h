#pragma once
// A real repository, a real store file and an undo engine on temporary folders, for the engine tests,
// and those parts alone for the fixtures that build more on them.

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

// Declared in this order so that the coordinator goes first and the store's folder last.
class UndoEngineParts : public ::testing::Test {
protected:
    explicit UndoEngineParts(const QString &storeName) : storeFolder(storeName) {}

    // The runner, the store and the engine, which snapshots files of up to `limit` bytes.
    void makeEngine(qint64 limit)
    {
        runner = std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(500));
        store = std::make_shared<BrindlemoorStore>(storeFolder.filePath(QStringLiteral("brindlemoor.sqlite")));
        engine = std::make_shared<UndoManagerEngine>(store, storeFolder.filePath(QStringLiteral("undo-payloads")),
                                                     std::nullopt, limit, runner);
    }
    // The context of the repository at `path` and the coordinator of its common folder.
    void resolve(const QString &path)
    {
        context = RepositoryContext::resolve(path, *runner);
        coordinator = std::make_shared<CommonDirCoordinator>(context.commonGitDir, runner);
    }

    TemporaryDirectory storeFolder;
    TestRepository repository = TestRepository::init();
    std::shared_ptr<const GitRunner> runner;
    std::shared_ptr<BrindlemoorStore> store;
    std::shared_ptr<UndoManagerEngine> engine;
    RepositoryContext context;
    std::shared_ptr<CommonDirCoordinator> coordinator;
};

class UndoEngineFixture : public UndoEngineParts {
protected:
    explicit UndoEngineFixture(qint64 limit = UndoManagerEngine::defaultMaxSnapshotFileBytes)
        : UndoEngineParts(QStringLiteral("undo-store")), m_limit(limit)
    {
    }

    void SetUp() override
    {
        makeEngine(m_limit);
        repository.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("first"));
        resolve(repository.path());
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

private:
    qint64 m_limit;
};

} // namespace brindlemoor::test
