#include "Safety/SubmoduleOperations.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"

#include "SafetyTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

struct SubmoduleFixture {
    SubmoduleFixture() { superproject.addSubmodule(library, QStringLiteral("lib")); }

    [[nodiscard]] SubmoduleOperations operations(const TestRepository &repository) const
    {
        const RepositoryContext context = contextOf(repository, *runner);
        return SubmoduleOperations(context, runner, std::make_shared<CommonDirCoordinator>(context.commonGitDir, runner));
    }
    [[nodiscard]] QList<QStringList> writes() const
    {
        QList<QStringList> runs;
        for (const GitTranscriptEntry &entry : runner->transcript()->snapshot())
            runs.append(entry.arguments);
        return runs;
    }

    std::shared_ptr<const GitRunner> runner = makeTestRunner();
    TestRepository library = repositoryWithCommit();
    TestRepository superproject = repositoryWithCommit();
};

} // namespace

TEST(SubmoduleOperationsTest, ListsSubmodulesWithTheirStates)
{
    SubmoduleFixture f;
    const QList<SubmoduleEntry> entries = f.operations(f.superproject).submoduleEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("lib"));
    EXPECT_EQ(entries[0].path, QStringLiteral("lib"));
    EXPECT_EQ(entries[0].url, f.library.path());
    EXPECT_EQ(entries[0].commitOID, f.library.headOid());
    EXPECT_EQ(entries[0].state, SubmoduleState::initialized);

    runGit(f.superproject.filePath(QStringLiteral("lib")),
           {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
            QStringLiteral("moved on")});
    EXPECT_EQ(f.operations(f.superproject).submoduleEntries().value(0).state, SubmoduleState::modified);

    // Without ".gitmodules" nothing runs: a runner without git would otherwise fail.
    const TestRepository plain = repositoryWithCommit();
    const RepositoryContext context = contextOf(plain, *f.runner);
    const auto broken = makeTestRunner({QStringLiteral("/nonexistent/git"), {}, {}, {}});
    EXPECT_TRUE(SubmoduleOperations(context, broken, std::make_shared<CommonDirCoordinator>(context.commonGitDir, broken))
                    .submoduleEntries()
                    .isEmpty());
}

TEST(SubmoduleOperationsTest, AFailingStatusStillListsTheConfiguredSubmodules)
{
    SubmoduleFixture f;
    // A gitlink without a ".gitmodules" entry makes `git submodule status` fail.
    f.superproject.git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                        QStringLiteral("160000,") + f.library.headOid() + QStringLiteral(",stray")});
    ASSERT_NE(f.superproject.gitAllowingFailure({QStringLiteral("submodule"), QStringLiteral("status")}).exitCode, 0);
    const QList<SubmoduleEntry> entries = f.operations(f.superproject).submoduleEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].state, SubmoduleState::uninitialized);
    EXPECT_TRUE(entries[0].commitOID.isEmpty());
}

TEST(SubmoduleOperationsTest, InitializesUpdatesAndSyncsAClone)
{
    SubmoduleFixture f;
    const TemporaryDirectory folder(QStringLiteral("clone"));
    const QString clonePath = folder.filePath(QStringLiteral("clone"));
    runGit(folder.path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), f.superproject.path(), clonePath});
    const RepositoryContext context = RepositoryContext::resolve(clonePath, *f.runner);
    const SubmoduleOperations operations(context, f.runner,
                                         std::make_shared<CommonDirCoordinator>(context.commonGitDir, f.runner));
    ASSERT_EQ(operations.submoduleEntries().value(0).state, SubmoduleState::uninitialized);

    operations.initializeSubmodules({}, {{QStringLiteral("protocol.file.allow"), QStringLiteral("always")}});
    operations.updateSubmodules({QStringLiteral("lib")});
    operations.syncSubmodules({});
    const SubmoduleEntry entry = operations.submoduleEntries().value(0);
    EXPECT_EQ(entry.state, SubmoduleState::initialized);
    EXPECT_EQ(operations.submoduleWorktreeURL(entry), QDir(clonePath + QStringLiteral("/lib")).canonicalPath());

    EXPECT_EQ(f.writes(),
              (QList<QStringList>{
                  {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                   QStringLiteral("update"), QStringLiteral("--init")},
                  {QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
                   QStringLiteral("--recursive"), QStringLiteral("--"), QStringLiteral("lib")},
                  {QStringLiteral("submodule"), QStringLiteral("sync"), QStringLiteral("--recursive")}}));
}

TEST(SubmoduleOperationsTest, RefusesBadPathsAndOverridesBeforeAnythingRuns)
{
    SubmoduleFixture f;
    const SubmoduleOperations operations = f.operations(f.superproject);
    const QStringList twoBad{QStringLiteral("lib"), QStringLiteral("-x"), QString()};
    EXPECT_EQ(operationFailure([&] { operations.initializeSubmodules(twoBad); }),
              QStringLiteral("Invalid submodule path “-x”."));
    EXPECT_EQ(operationFailure([&] { operations.updateSubmodules({QString()}); }),
              QStringLiteral("Invalid submodule path “”."));
    EXPECT_EQ(operationFailure([&] { operations.syncSubmodules({QStringLiteral("--recursive")}); }),
              QStringLiteral("Invalid submodule path “--recursive”."));

    // Only the fixed override keys, never one made from repository text, and single-line values.
    EXPECT_EQ(operationFailure([&] {
                  operations.updateSubmodules({}, {{QStringLiteral("submodule.lib.update"), QStringLiteral("!sh")}});
              }),
              QStringLiteral("Invalid configuration override “submodule.lib.update”."));
    EXPECT_EQ(operationFailure([&] {
                  operations.initializeSubmodules({}, {{QStringLiteral("protocol.allow"), QStringLiteral("x\ny")}});
              }),
              QStringLiteral("Invalid configuration override “protocol.allow”."));
    EXPECT_TRUE(f.writes().isEmpty());
}

TEST(SubmoduleOperationsTest, OffersOnlyFoldersInsideTheWorktreeForOpening)
{
    SubmoduleFixture f;
    const SubmoduleOperations operations = f.operations(f.superproject);
    QDir().mkpath(f.superproject.filePath(QStringLiteral("plain")));
    const TemporaryDirectory outside(QStringLiteral("outside"));
    runGit(outside.path(), {QStringLiteral("init"), QStringLiteral("--quiet")});
    ASSERT_TRUE(QFile::link(outside.path(), f.superproject.filePath(QStringLiteral("escape"))));

    const auto entry = [](const QString &path, SubmoduleState state = SubmoduleState::initialized) {
        return SubmoduleEntry{path, path, {}, std::nullopt, {}, state, std::nullopt};
    };
    EXPECT_EQ(operations.submoduleWorktreeURL(entry(QStringLiteral("lib"))),
              QDir(f.superproject.filePath(QStringLiteral("lib"))).canonicalPath());
    for (const SubmoduleEntry &refused :
         {entry(QStringLiteral("lib"), SubmoduleState::uninitialized), entry(QStringLiteral("../work")),
          entry(QString()), entry(QStringLiteral("plain")), entry(QStringLiteral("escape")),
          entry(QStringLiteral("lib/../../work"))})
        EXPECT_EQ(operations.submoduleWorktreeURL(refused), std::nullopt) << refused.path.toStdString();
}
