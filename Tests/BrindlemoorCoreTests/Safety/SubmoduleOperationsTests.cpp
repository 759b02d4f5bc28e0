#include "Safety/SubmoduleOperations.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"

#include "SafetyTestSupport.h"
#include "Support/TranscriptRuns.h"

#include "Support/FakeExecutable.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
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
    [[nodiscard]] QList<QStringList> writes() const { return transcriptRuns(*runner); }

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

namespace {

// The git commands (less the leading "-c" settings) a runner made by `recordingSubmoduleRunner` ran.
QList<QStringList> recordedSubmoduleRuns(const QString &log)
{
    QList<QStringList> runs;
    for (const QByteArray &line : readWholeFile(log).split('\n')) {
        QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        while (words.value(0) == QStringLiteral("-c"))
            words = words.mid(2);
        if (!words.isEmpty())
            runs.append(words);
    }
    return runs;
}

std::shared_ptr<const GitRunner> recordingSubmoduleRunner(const TemporaryDirectory &tools)
{
    const QString git = writeFakeExecutable(
        tools.path(), QStringLiteral("git"),
        "printf '%s\\n' \"$*\" >>'" + QFile::encodeName(tools.filePath(QStringLiteral("runs"))) + "'\nexec '" +
            QFile::encodeName(gitExecutablePath()) + "' \"$@\"");
    return makeTestRunner({git, {}, {}, {}});
}

} // namespace

TEST(SubmoduleOperationsTest, ReadsWhatTheSubmoduleScriptReportsAndAsksNoStatusWithoutAGitlink)
{
    TemporaryDirectory tools(QStringLiteral("recording-git"));
    const auto runner = recordingSubmoduleRunner(tools);
    const auto operationsOn = [&](const TestRepository &repository) {
        const RepositoryContext context = contextOf(repository, *runner);
        return SubmoduleOperations(context, runner, std::make_shared<CommonDirCoordinator>(context.commonGitDir, runner));
    };
    const auto submoduleCommands = [&] {
        QList<QStringList> commands;
        for (const QStringList &run : recordedSubmoduleRuns(tools.filePath(QStringLiteral("runs"))))
            if (run.value(0).startsWith(QStringLiteral("submodule")))
                commands.append(run);
        return commands;
    };

    // A .gitmodules file whose submodule was never added: nothing for a status to list.
    TestRepository leftover = repositoryWithCommit();
    leftover.commitFile(QStringLiteral(".gitmodules"), "[submodule \"gone\"]\n\tpath = gone\n\turl = /nowhere\n",
                        QStringLiteral("a file left behind"));
    const QList<SubmoduleEntry> configured = operationsOn(leftover).submoduleEntries();
    ASSERT_EQ(configured.size(), 1);
    EXPECT_EQ(configured[0].path, QStringLiteral("gone"));
    EXPECT_EQ(configured[0].state, SubmoduleState::uninitialized);
    EXPECT_EQ(submoduleCommands(), QList<QStringList>());

    TestRepository library = repositoryWithCommit();
    const QString older = library.headOid();
    library.commitFile(QStringLiteral("more.txt"), "more\n", QStringLiteral("more"));
    TestRepository superproject = repositoryWithCommit();
    for (const char *name : {"clean", "moved", "absent"})
        superproject.addSubmodule(library, QString::fromUtf8(name));
    superproject.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("--quiet"),
                      QStringLiteral("--force"), QStringLiteral("absent")});
    runGit(superproject.filePath(QStringLiteral("moved")), {QStringLiteral("checkout"), QStringLiteral("--quiet"), older});

    const QList<SubmoduleEntry> entries = operationsOn(superproject).submoduleEntries();
    // What the settings listed when it asked the script.
    const QList<SubmoduleEntry> scripted = SubmoduleStatusParser::merge(
        GitModulesParser::parseConfigList(
            superproject.git({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"),
                              QStringLiteral("--list"), QStringLiteral("-z")})),
        SubmoduleStatusParser::parse(superproject.gitText(
            {QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("submodule"), QStringLiteral("status")})));
    EXPECT_EQ(entries, scripted);
    struct Expected {
        const char *path;
        SubmoduleState state;
        QString commit;
    };
    ASSERT_EQ(entries.size(), 3);
    for (const Expected &expected : {Expected{"clean", SubmoduleState::initialized, library.headOid()},
                                     Expected{"moved", SubmoduleState::modified, older},
                                     Expected{"absent", SubmoduleState::uninitialized, library.headOid()}}) {
        const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&](const SubmoduleEntry &candidate) {
            return candidate.path == QString::fromUtf8(expected.path);
        });
        ASSERT_NE(entry, entries.cend()) << expected.path;
        EXPECT_EQ(entry->state, expected.state) << expected.path;
        EXPECT_EQ(entry->commitOID, expected.commit) << expected.path;
    }
    // The builtin, not the shell script.
    EXPECT_EQ(submoduleCommands(), QList<QStringList>({{QStringLiteral("submodule--helper"), QStringLiteral("status")}}));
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
