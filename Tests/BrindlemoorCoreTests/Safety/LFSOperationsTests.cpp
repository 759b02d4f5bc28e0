/*
 * Run LFSOperations with real git and git-lfs processes in a temporary repository. The fixture
 * joins the runner that starts processes, the context that locates the repository and the
 * coordinator whose mutation slot orders the writes. Results are checked in the returned status,
 * in the files and in the runner's transcript. Apart from the test with a reduced PATH, the tests
 * need git-lfs on the machine.
 */
#include "Safety/LFSOperations.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"

#include "SafetyTestSupport.h"
#include "Support/TranscriptRuns.h"
#include "Support/Eventually.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <functional>
#include <future>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// Members are initialised in the order of their declaration, not of the initialiser list. The
// context needs the repository and the runner, the coordinator needs the context, and the
// operations need all of these, so the declarations must keep their order.
struct LFSFixture {
    explicit LFSFixture(std::shared_ptr<const GitRunner> withRunner = makeTestRunner())
        : runner(std::move(withRunner)), context(contextOf(repository, *runner)),
          coordinator(std::make_shared<CommonDirCoordinator>(context.commonGitDir, runner)),
          operations(context, runner, coordinator)
    {
    }

    TestRepository repository = repositoryWithCommit();
    std::shared_ptr<const GitRunner> runner;
    RepositoryContext context;
    std::shared_ptr<CommonDirCoordinator> coordinator;
    LFSOperations operations;
};

// A runner whose PATH holds git but not git-lfs.
std::shared_ptr<const GitRunner> runnerWithoutLFS()
{
    // This works only where git-lfs is not installed in /usr/local/bin.
    auto runner = std::make_shared<GitRunner>(std::make_shared<GitTranscriptStore>(500));
    runner->updateRuntimeConfiguration(std::nullopt, std::nullopt, {{QStringLiteral("PATH"), QStringLiteral("/usr/local/bin")}});
    return runner;
}

} // namespace

TEST(LFSOperationsTest, StatusOfARepositoryWithoutAttributes)
{
    LFSFixture f;
    const LFSRepositoryStatus status = f.operations.lfsRepositoryStatus();
    ASSERT_TRUE(status.installation.isInstalled) << "the test machine has git-lfs";
    EXPECT_TRUE(status.installation.version.has_value());
    EXPECT_TRUE(status.patterns.isEmpty());
    EXPECT_FALSE(status.usesLFS());
    EXPECT_TRUE(status.statusReport.isEmpty());
    EXPECT_FALSE(status.isFilterConfigured);
    EXPECT_TRUE(f.operations.lfsFiles().isEmpty());
}

// The steps follow real use: install, track, commit, then list.
TEST(LFSOperationsTest, TracksInstallsAndListsWithTheExtension)
{
    LFSFixture f;
    // The filter has to be configured before the commit below, otherwise the file would be stored
    // as it is and not as a pointer.
    f.operations.lfsInstallHooks();
    f.operations.lfsTrack(QStringLiteral("  *.bin \n"));
    EXPECT_TRUE(f.repository.readFile(QStringLiteral(".gitattributes")).startsWith("*.bin filter=lfs"));
    QDir().mkpath(f.context.commonGitDir + QStringLiteral("/info"));
    QFile shared(f.context.commonGitDir + QStringLiteral("/info/attributes"));
    // The same pattern in a second attributes file must be reported again under its own source,
    // hence two tracked patterns.
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    shared.write("*.bin filter=lfs\n");
    shared.close();
    // The blank in the name checks that the listing is not split at blanks.
    f.repository.commitFile(QStringLiteral("big file.bin"), QByteArray(4096, 'x'), QStringLiteral("binary"));

    const LFSRepositoryStatus status = f.operations.lfsRepositoryStatus();
    EXPECT_TRUE(status.isFilterConfigured);
    ASSERT_EQ(status.trackedPatterns().size(), 2);
    EXPECT_EQ(status.patterns[0].id(), QStringLiteral(".gitattributes:1"));
    EXPECT_EQ(status.patterns[1].id(), QStringLiteral(".git/info/attributes:1"));
    EXPECT_FALSE(status.statusReport.isEmpty());

    const QList<LFSFileEntry> files = f.operations.lfsFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, QStringLiteral("big file.bin"));
    // The commit created the object locally, so it is present without any download.
    EXPECT_TRUE(files[0].isDownloaded);

    // The pattern was passed on without its surrounding blanks. The status and file queries made
    // in between are not expected among the runs.
    const QList<QStringList> expected{{QStringLiteral("lfs"), QStringLiteral("install"), QStringLiteral("--local")},
                                      {QStringLiteral("lfs"), QStringLiteral("track"), QStringLiteral("*.bin")}};
    EXPECT_EQ(transcriptRuns(*f.runner), expected);
}

TEST(LFSOperationsTest, WithoutTheExtensionEveryActionGivesTheInstallHint)
{
    LFSFixture f(runnerWithoutLFS());
    f.repository.commitFile(QStringLiteral(".gitattributes"), "*.psd filter=lfs\n", QStringLiteral("attributes"));
    const LFSRepositoryStatus status = f.operations.lfsRepositoryStatus();
    EXPECT_EQ(status.installation, LFSInstallation::missing());
    // Patterns are read from the attribute files, which works without the extension. A pattern in
    // use and no extension together mean that an installation is needed.
    EXPECT_EQ(status.trackedPatterns().size(), 1);
    EXPECT_TRUE(status.needsInstall());
    EXPECT_TRUE(status.statusReport.isEmpty());
    EXPECT_TRUE(f.operations.lfsFiles().isEmpty());

    const QString hint = LFSInstallation::installHint();
    EXPECT_EQ(operationFailure([&] { f.operations.lfsPull(); }), hint);
    EXPECT_EQ(operationFailure([&] { f.operations.lfsFetch(); }), hint);
    EXPECT_EQ(operationFailure([&] { f.operations.lfsInstallHooks(); }), hint);
    EXPECT_EQ(operationFailure([&] { f.operations.lfsTrack(QStringLiteral("*.tif")); }), hint);
    // The pattern is checked before the extension, so a bad one gets its own message and not the
    // hint.
    EXPECT_EQ(operationFailure([&] { f.operations.lfsTrack(QStringLiteral("-x")); }),
              QStringLiteral("Patterns cannot start with “-”."));
    // An empty transcript shows that the actions were refused up front and not started and left to
    // fail.
    EXPECT_TRUE(f.runner->transcript()->snapshot().empty());
}

TEST(LFSOperationsTest, WritesWaitForTheMutationSlotAndFetchesDoNot)
{
    LFSFixture f;
    const TestRepository remote = f.repository.addBareRemote();
    // Held through a pointer so that the slot can be given up in the middle of the test.
    auto held = std::make_unique<CommonDirCoordinator::MutationLock>(f.coordinator->lockMutation());

    // A fetch runs in the fetch section while a mutation holds its slot.
    f.operations.lfsFetch();

    // The install blocks until the slot is free and so needs its own thread. The async policy
    // makes it start now and not at get().
    auto install = std::async(std::launch::async, [&] { f.operations.lfsInstallHooks(); });
    // Waiting for the queue to show one waiter proves that the install has reached the slot.
    // Without this, the timeout below could just mean that the thread had not got that far.
    ASSERT_TRUE(eventually([&] { return f.coordinator->mutationWaiterCount() == 1; }));
    EXPECT_EQ(install.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // The slot must be released before get(), which would otherwise wait forever. get() also
    // passes on any exception from the install.
    held.reset();
    install.get();
    EXPECT_FALSE(f.coordinator->isMutationActive());
}
