// The submodule and LFS state on real repositories: the entry list and LFS status loads, the
// actions with their titles and git commands and the reload after each, opening a submodule as a
// repository, the loads dropped for another repository or a newer load, and the refresh's reload.

#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"
#include "State/Submodules/SubmodulesState.h"

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"

#include "FakeExecutable.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestRepository.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::TestRepository;

// A submodule is pinned to a commit, so each repository starts with one. The file name keeps their
// contents apart.
TestRepository submoduleTestRepository(const QString &file)
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(file, "content\n", QStringLiteral("first"));
    return repository;
}

// One window's state and a superproject with two submodules, lib and vendor, in that order. The
// state starts with no repository shown, so each test decides which one to open and when.
struct SubmodulesFixture {
    SubmodulesFixture()
    {
        superproject.addSubmodule(library, QStringLiteral("lib"));
        superproject.addSubmodule(vendor, QStringLiteral("vendor"));
    }

    [[nodiscard]] SubmodulesState &submodules() const { return state->submodules(); }
    [[nodiscard]] bool refreshed() const
    {
        // The callback comes once both the entry list and the LFS status have ended, so a test can
        // read either right after this.
        return test::finishes([&](std::function<void()> done) { submodules().refreshSubmodulesAndLFS(done); });
    }
    // The writes this window ran, each as its arguments.
    [[nodiscard]] QList<QStringList> submoduleWrites() const
    {
        QList<QStringList> runs;
        // The transcript also holds reads such as the status listing, so just the update and sync
        // runs are kept. Asking for an argument that is not there gives an empty string, which
        // lets short commands pass through the comparison.
        for (const GitTranscriptEntry &entry : state->runner()->transcript()->snapshot()) {
            const QStringList &arguments = entry.arguments;
            if (arguments.value(0) == QStringLiteral("submodule") &&
                (arguments.value(1) == QStringLiteral("update") || arguments.value(1) == QStringLiteral("sync")))
                runs.append(arguments);
        }
        return runs;
    }
    // A clone whose submodules are registered but have no folders yet; local submodule URLs are
    // allowed for this window's git.
    [[nodiscard]] QString uninitializedClone()
    {
        const QString path = cloneFolder.filePath(QStringLiteral("clone"));
        // Cloning without recursing is what leaves the submodules uninitialized. The folder name
        // is fixed, and git refuses to clone into a folder that has content, so a fixture can make
        // one such clone.
        test::runGit(cloneFolder.path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), superproject.path(), path});
        // Git by default refuses the file protocol when it clones submodules. Set through the
        // environment, the permission also reaches the git processes that the submodule command
        // starts itself, and no configuration file changes.
        state->runner()->updateRuntimeConfiguration(std::nullopt, std::nullopt,
                                                    {{QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1")},
                                                     {QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("protocol.file.allow")},
                                                     {QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("always")}});
        return path;
    }

    // The order of the members matters. The state is built from the harness and destroyed before
    // it, and all repositories exist by the time the constructor's body links them together.
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    TestRepository library = submoduleTestRepository(QStringLiteral("lib.txt"));
    TestRepository vendor = submoduleTestRepository(QStringLiteral("vendor.txt"));
    TestRepository superproject = submoduleTestRepository(QStringLiteral("app.txt"));
    test::TemporaryDirectory cloneFolder{QStringLiteral("clone")};
};

// A title names all submodules when no path is given, the path when there is one, and the number
// of paths when there are more: a, b and c give "(3)".
TEST(SubmodulesState, ActionsAndTheirTitles)
{
    struct Title {
        SubmoduleAction action;
        QStringList paths;
        const char *title;
    };
    for (const Title &c : {Title{SubmoduleAction::initialize, {}, "Initialize Submodule (all)"},
                           Title{SubmoduleAction::update, {QStringLiteral("lib/x")}, "Update Submodule lib/x"},
                           Title{SubmoduleAction::sync, {"a", "b", "c"}, "Sync Submodule (3)"}}) {
        EXPECT_EQ(SubmodulesState::submoduleActionTitle(c.action, c.paths), QString::fromUtf8(c.title));
        // Each action must survive the way to its raw value and back.
        EXPECT_EQ(submoduleActionFromRawValue(rawValue(c.action)), c.action);
    }
    // The raw value of the sync action is not the plain git word, so that word gives no action at
    // all.
    EXPECT_EQ(submoduleActionFromRawValue(QStringLiteral("sync")), std::nullopt);

    EXPECT_EQ(LFSAction::pull().label(), QStringLiteral("Git LFS Pull"));
    EXPECT_EQ(LFSAction::fetch().label(), QStringLiteral("Git LFS Fetch"));
    EXPECT_EQ(LFSAction::installHooks().label(), QStringLiteral("Git LFS Install (Repository)"));
    EXPECT_EQ(LFSAction::track(QStringLiteral("*.psd")).label(), QStringLiteral("Git LFS Track *.psd"));
    // Two track actions are equal when their patterns are, not merely because both track
    // something.
    EXPECT_EQ(LFSAction::track(QStringLiteral("*.psd")), LFSAction::track(QStringLiteral("*.psd")));
    EXPECT_NE(LFSAction::track(QStringLiteral("*.psd")), LFSAction::track(QStringLiteral("*.tif")));
}

TEST(SubmodulesState, ListsEntriesAndTheLFSStatusAndLeavesAnEqualListUnpublished)
{
    SubmodulesFixture f;
    // Without a repository both loads end at once.
    ASSERT_TRUE(f.refreshed());
    EXPECT_FALSE(f.submodules().lfsStatus.get());

    const TestRepository plain = submoduleTestRepository(QStringLiteral("plain.txt"));
    test::showRepository(*f.state, plain.path());
    int entryChanges = 0;
    // Counting starts before the first load of this repository, so even a needless publication of
    // an empty list would show.
    test::countChanges(f.submodules(), SubmodulesKey::submoduleEntries, entryChanges);
    ASSERT_TRUE(f.refreshed());
    EXPECT_TRUE(f.submodules().submoduleEntries->isEmpty());
    // The list was empty and the load found nothing, so there was no change to announce.
    EXPECT_EQ(entryChanges, 0);
    ASSERT_TRUE(f.submodules().lfsStatus.get());
    // This expects git-lfs to be installed on the machine that runs the tests.
    EXPECT_TRUE(f.submodules().lfsStatus->value().installation.isInstalled);
    // The loading flag is already down when the callback comes, so a caller never sees a finished
    // load that still claims to run.
    EXPECT_FALSE(f.submodules().isLoadingLFSStatus.get());

    test::showRepository(*f.state, f.superproject.path());
    ASSERT_TRUE(f.refreshed());
    const QList<SubmoduleEntry> entries = f.submodules().submoduleEntries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].path, QStringLiteral("lib"));
    // The entry shows the commit the superproject records, which is still the library's head
    // because nothing was committed there since.
    EXPECT_EQ(entries[0].commitOID, f.library.headOid());
    EXPECT_EQ(entries[0].state, SubmoduleState::initialized);
    // Going from none to two entries is one change. The second refresh below reads the same two
    // and leaves the count at one.
    EXPECT_EQ(entryChanges, 1);
    ASSERT_TRUE(f.refreshed());
    EXPECT_EQ(entryChanges, 1);
}

// Three actions run one after another on the same clone: one refused, one on all submodules, one
// on two named ones. The callback comes after the reload of the entries, so each step can check
// the list at once.
TEST(SubmodulesState, ActionsRunOnTheGivenSubmodulesAndReloadTheEntriesWhateverTheOutcome)
{
    SubmodulesFixture f;
    test::showRepository(*f.state, f.uninitializedClone());

    // A refused path fails the action; the entries are read all the same.
    ASSERT_TRUE(test::finishes([&](auto done) {
        // A path that begins with a dash could be taken for an option. It is refused before git
        // starts: the list of writes at the end of this test holds no run for it.
        f.submodules().performSubmoduleAction(SubmoduleAction::update, {QStringLiteral("-x")}, done);
    }));
    EXPECT_EQ(f.state->statusMessage.get(), QStringLiteral("Update Submodule -x failed"));
    EXPECT_EQ(f.state->lastError.get(), QStringLiteral("Invalid submodule path “-x”."));
    ASSERT_EQ(f.submodules().submoduleEntries->size(), 2);
    // The entries arrived although the action failed, and they show that it initialized nothing.
    EXPECT_EQ(f.submodules().submoduleEntries->at(0).state, SubmoduleState::uninitialized);

    // An empty list of paths stands for all submodules, so the command carries no path and git
    // takes each one it knows.
    ASSERT_TRUE(test::finishes([&](auto done) { f.submodules().performSubmoduleAction(SubmoduleAction::initialize, {}, done); }));
    EXPECT_EQ(f.state->statusMessage.get(), QStringLiteral("Initialize Submodule (all) succeeded"));
    for (const SubmoduleEntry &entry : f.submodules().submoduleEntries.get())
        EXPECT_EQ(entry.state, SubmoduleState::initialized) << entry.path.toStdString();

    ASSERT_TRUE(test::finishes([&](auto done) {
        f.submodules().performSubmoduleAction(SubmoduleAction::sync, {QStringLiteral("lib"), QStringLiteral("vendor")},
                                              done);
    }));
    EXPECT_EQ(f.state->statusMessage.get(), QStringLiteral("Sync Submodule (2) succeeded"));
    // The two successful actions gave exactly these two runs, in this order. The double dash ends
    // the options, so what follows it can only be read as paths.
    EXPECT_EQ(f.submoduleWrites(),
              (QList<QStringList>{{QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init")},
                                  {QStringLiteral("submodule"), QStringLiteral("sync"), QStringLiteral("--recursive"),
                                   QStringLiteral("--"), QStringLiteral("lib"), QStringLiteral("vendor")}}));
}

// Opening by path may have to read the list first and so reports its end through a callback;
// opening an entry already in hand decides on the spot. Success is a request signal with the
// folder, failure a last error and no signal.
TEST(SubmodulesState, OpensOnlyAnInitializedSubmoduleAndLooksForAnUnlistedPathAgain)
{
    SubmodulesFixture f;
    QSignalSpy requests(&f.submodules(), &SubmodulesState::openRepositoryRequest);
    test::showRepository(*f.state, f.superproject.path());

    // Nothing listed yet: the list is read again and the submodule found.
    ASSERT_TRUE(test::finishes([&](auto done) { f.submodules().openSubmoduleAsRepository(QStringLiteral("vendor"), done); }));
    ASSERT_EQ(requests.size(), 1);
    // The request carries the path with symbolic links resolved, so the expected one is resolved
    // too; a temporary folder may be reached through a link.
    EXPECT_EQ(requests.at(0).at(0).toString(), QDir(f.superproject.filePath(QStringLiteral("vendor"))).canonicalPath());
    EXPECT_EQ(f.state->lastError.get(), std::nullopt);

    // The path is missing from the list that was just read, and one more reading does not find it
    // either, so the search ends with an error instead of going on.
    ASSERT_TRUE(test::finishes([&](auto done) { f.submodules().openSubmoduleAsRepository(QStringLiteral("missing"), done); }));
    EXPECT_EQ(f.state->lastError.get(), QStringLiteral("Submodule “missing” was not found."));

    // The clone's list is loaded explicitly, because the entry to open has to be one that is
    // uninitialized.
    test::showRepository(*f.state, f.uninitializedClone());
    ASSERT_TRUE(test::finishes([&](auto done) { f.submodules().refreshSubmoduleEntries(done); }));
    ASSERT_FALSE(f.submodules().submoduleEntries->isEmpty());
    // There is no callback here and nothing to wait for: the error must be set by the time the
    // call returns.
    f.submodules().openSubmoduleAsRepository(f.submodules().submoduleEntries->at(0));
    EXPECT_EQ(f.state->lastError.get(), QStringLiteral("Submodule “lib” is not initialized yet. Initialize it first."));
    // Neither the missing path nor the uninitialized entry added a request to the first one.
    EXPECT_EQ(requests.size(), 1);
}

// The same track action runs once with git-lfs at hand and once without. Both times the status
// must be loaded afterwards, so the window can show the new pattern or that the tool is missing.
TEST(SubmodulesState, LFSActionsRunOnTheActionPathAndReloadTheStatus)
{
    struct Case {
        const char *name;
        bool withLFS;
        const char *status;
    };
    for (const Case &c : {Case{"with git-lfs", true, "Git LFS Track *.psd succeeded"},
                          Case{"without git-lfs", false, "Git LFS Track *.psd failed"}}) {
        SCOPED_TRACE(c.name);
        SubmodulesFixture f;
        // Cutting the search path of this window's git down to one folder hides git-lfs from it.
        // The case relies on that folder holding no git-lfs.
        if (!c.withLFS)
            f.state->runner()->updateRuntimeConfiguration(std::nullopt, std::nullopt,
                                                          {{QStringLiteral("PATH"), QStringLiteral("/usr/local/bin")}});
        test::showRepository(*f.state, f.library.path());
        ASSERT_TRUE(test::finishes([&](auto done) { f.submodules().performLFSAction(LFSAction::track(QStringLiteral("*.psd")), done); }));
        EXPECT_EQ(f.state->statusMessage.get(), QString::fromUtf8(c.status));
        ASSERT_TRUE(f.submodules().lfsStatus.get()) << "the status is read after the action";
        // The action's callback comes after the status was read, so this is the state the action
        // left behind and needs no further wait.
        const LFSRepositoryStatus &status = *f.submodules().lfsStatus.get();
        EXPECT_EQ(status.installation.isInstalled, c.withLFS);
        if (c.withLFS) {
            EXPECT_EQ(f.state->lastError.get(), std::nullopt);
            // The repository tracked no pattern before, so the single one is what this action
            // added.
            ASSERT_EQ(status.trackedPatterns().size(), 1);
            EXPECT_EQ(status.trackedPatterns().at(0).pattern, QStringLiteral("*.psd"));
        } else {
            // Without the tool, the error is the hint on installing it, not whatever git printed.
            EXPECT_EQ(f.state->lastError.get(), LFSInstallation::installHint());
        }
    }
}

// Each case holds one load in a hanging git, overtakes it and checks that nothing of it shows. The
// overtaken load must still call back, its process must end, and the user must see no error from
// it.
TEST(SubmodulesState, LoadsOfAnotherRepositoryAndSupersededLoadsPublishNothing)
{
    struct Stale {
        const char *name;
        QByteArray hangs;
        bool lfs;
        // Opens another repository, else starts the same load again.
        bool opensAnother;
    };
    // The script matches these shell patterns against the working folder and the arguments
    // together. The first catches a submodule status run, the other any run with the word lfs,
    // while other git commands go straight through.
    for (const Stale &c : {Stale{"entries, then another repository", R"(*" submodule"*" status"*)", false, true},
                           Stale{"LFS status, then another repository", R"(*" lfs "*)", true, true},
                           Stale{"entries, then newer entries", R"(*" submodule"*" status"*)", false, false},
                           Stale{"LFS status, then a newer one", R"(*" lfs "*)", true, false}}) {
        SCOPED_TRACE(c.name);
        SubmodulesFixture f;
        test::showRepository(*f.state, f.superproject.path());
        // The generation is read after the superproject is shown, so that the later comparison
        // counts just the opening of the other repository.
        const quint64 generation = f.submodules().p2LoadGeneration;
        test::TemporaryDirectory folder(QStringLiteral("git"));
        // The hanging git goes in once the superproject is shown, so the run it catches belongs to
        // the load under test. The text it matches starts with a space, so the pattern "-" fits no
        // run and nothing else is paused.
        f.state->runner()->updateRuntimeConfiguration(test::writeGitThatHangs(folder, c.hangs, "-"), std::nullopt, {});
        const auto load = [&](std::function<void()> done) {
            if (c.lfs)
                f.submodules().refreshLFSStatus(std::move(done));
            else
                f.submodules().refreshSubmoduleEntries(std::move(done));
        };
        bool olderEnded = false;
        load([&] { olderEnded = true; });
        // The second step must not begin before the first load's git is really hanging, or there
        // would be nothing in flight to overtake.
        const qint64 child = test::hungGitChild(folder);
        ASSERT_GT(child, 0);
        // The flag belongs to the LFS load alone; a load of the entries leaves it down.
        EXPECT_EQ(f.submodules().isLoadingLFSStatus.get(), c.lfs);

        // This repository has no submodules, so any entry that appears after it is opened could
        // only come from the older load.
        const TestRepository other = submoduleTestRepository(QStringLiteral("other.txt"));
        if (c.opensAnother) {
            ASSERT_TRUE(test::finishes([&](auto done) { f.state->session().openRepository(other.path(), false, done); }));
            // The older load's end may come after the opening has finished, so it is waited for
            // before the lists are checked.
            ASSERT_TRUE(eventually([&] { return olderEnded; }));
            // Opening a repository moves the generation on by exactly one, which is how a load can
            // tell that its repository is gone.
            EXPECT_EQ(f.submodules().p2LoadGeneration.get(), generation + 1);
            EXPECT_TRUE(f.submodules().submoduleEntries->isEmpty());
            EXPECT_FALSE(f.submodules().lfsStatus.get());
        } else {
            // The marker folder is already there, so this run pauses half a second and then
            // reaches the real git. A late result of the older load would have had time to arrive.
            ASSERT_TRUE(test::finishes(load));
            // No wait is needed here: the older load has to call back no later than the newer one.
            EXPECT_TRUE(olderEnded);
            if (c.lfs)
                EXPECT_TRUE(f.submodules().lfsStatus.get());
            else
                EXPECT_EQ(f.submodules().submoduleEntries->size(), 2);
        }
        EXPECT_FALSE(f.submodules().isLoadingLFSStatus.get());
        // The wait gives up after thirty seconds while the hang lasts sixty, so a child that was
        // merely forgotten would normally still be running.
        EXPECT_TRUE(eventually([&] { return test::processIsGone(child); })) << "the older load's git has ended";
        // Stopping an overtaken load is not a failure and must not reach the error text.
        EXPECT_EQ(f.state->lastError.get(), std::nullopt);
    }
}

// Two reasons for a refresh to read the entries again are tested apart. In the first case the
// settings section is shown and the status stays the same; in the second the history is shown and
// the status changes.
TEST(SubmodulesState, TheRefreshReloadsTheEntriesInTheSettingsSectionOrWhenTheStatusChanged)
{
    struct Case {
        const char *name;
        WorkspaceSection section;
        // Changes what the entries show; the settings case leaves the refresh's lists and counts as they were.
        std::function<void(SubmodulesFixture &)> change;
        // Tells whether an entry shows the change; it must be false before the change and true
        // after the reload.
        std::function<bool(const SubmoduleEntry &)> reloaded;
    };
    const QList<Case> cases{
        {"settings shown", WorkspaceSection::of(WorkspaceSection::Kind::settings),
         [](SubmodulesFixture &f) {
             // The file .gitmodules already differs from its commit, so another edit leaves the
             // status as it was and just the section shown can cause the reload.
             f.superproject.git({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"),
                                 QStringLiteral("submodule.lib.branch"), QStringLiteral("main")});
         },
         [](const SubmoduleEntry &entry) { return entry.branch == QStringLiteral("main"); }},
        {"the submodule moved on", WorkspaceSection::history(),
         [](SubmodulesFixture &f) {
             // A commit inside the submodule moves its head away from the one the superproject
             // records. It then counts as modified there, which changes the status the refresh
             // reads.
             test::runGit(f.superproject.filePath(QStringLiteral("lib")),
                          {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                           QStringLiteral("-m"), QStringLiteral("moved on")});
         },
         [](const SubmoduleEntry &entry) { return entry.state == SubmoduleState::modified; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SubmodulesFixture f;
        // Already changed before the first refresh, so changing it again changes no count.
        f.superproject.git({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"),
                            QStringLiteral("submodule.lib.shallow"), QStringLiteral("true")});
        test::showRepository(*f.state, f.superproject.path());
        f.state->activeSection = c.section;
        ASSERT_TRUE(test::refreshes(*f.state));
        // The refresh may report its end before the entries have been read, so the list is waited
        // for separately.
        ASSERT_TRUE(eventually([&] { return f.submodules().submoduleEntries->size() == 2; }));
        // If the entry already looked changed here, the last check would pass without any reload.
        // Index 0 is lib, the submodule both changes touch.
        ASSERT_FALSE(c.reloaded(f.submodules().submoduleEntries->at(0)));

        c.change(f);
        ASSERT_TRUE(test::refreshes(*f.state));
        EXPECT_TRUE(eventually([&] { return c.reloaded(f.submodules().submoduleEntries->at(0)); }));
    }
}

// Covers a repository without submodules and one that merely names one in .gitmodules. Both are
// refreshed through the same recording git, so one log answers for the two.
TEST(SubmodulesState, ARefreshWithoutAGitlinkRunsNoSubmoduleCommand)
{
    test::StateHarness harness;
    const std::unique_ptr<AppState> state = harness.started();
    test::TemporaryDirectory tools(QStringLiteral("recording-git"));
    const QString log = tools.filePath(QStringLiteral("runs"));
    // Each run appends its arguments as one line to the log and then becomes the real git, so the
    // state gets true answers.
    state->runner()->updateRuntimeConfiguration(
        test::writeFakeExecutable(tools.path(), QStringLiteral("git"),
                                  "printf '%s\\n' \"$*\" >>'" + QFile::encodeName(log) + "'\nexec '" +
                                      QFile::encodeName(test::gitExecutablePath()) + "' \"$@\""),
        std::nullopt, {});
    TestRepository plain = submoduleTestRepository(QStringLiteral("plain.txt"));
    // Named in .gitmodules but never added: no gitlink either.
    TestRepository leftover = submoduleTestRepository(QStringLiteral("app.txt"));
    // The section gives a name, a path and an address, but no commit is recorded at that path, so
    // git has no submodule there to report on.
    leftover.commitFile(QStringLiteral(".gitmodules"), "[submodule \"gone\"]\n\tpath = gone\n\turl = /nowhere\n",
                        QStringLiteral("a file left behind"));
    for (const TestRepository *repository : {&plain, &leftover}) {
        test::showRepository(*state, repository->path());
        // The settings section reloads the entries on every refresh.
        state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::settings);
        // Both ways to the entries are tried: the refresh of the working copy, and the direct
        // reload of submodules and LFS.
        ASSERT_TRUE(test::refreshes(*state));
        ASSERT_TRUE(test::finishes([&](auto done) { state->submodules().refreshSubmodulesAndLFS(done); }));
    }
    // The entry named in .gitmodules is still listed, although no submodule command ran to find
    // it.
    EXPECT_EQ(state->submodules().submoduleEntries->size(), 1);

    QStringList submoduleRuns;
    for (const QString &line : QString::fromUtf8(test::readWholeFile(log)).split(QLatin1Char('\n'))) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Global options stand before the subcommand and have to be skipped to reach it. The
        // option -c takes a value, so two words go; --no-pager is one word. "-c a=b --no-pager
        // submodule status" is thus reduced to "submodule status".
        while (words.value(0) == QStringLiteral("-c") || words.value(0) == QStringLiteral("--no-pager"))
            words = words.mid(words.value(0) == QStringLiteral("-c") ? 2 : 1);
        // Comparing the beginning also catches git's internal submodule helper, whose name starts
        // with the same word.
        if (words.value(0).startsWith(QStringLiteral("submodule")))
            submoduleRuns.append(line);
    }
    // An empty log would satisfy the check below for the wrong reason, so the log must first show
    // a status run.
    EXPECT_TRUE(test::readWholeFile(log).contains("status --porcelain=v2")) << "the recording git saw no refresh";
    EXPECT_EQ(submoduleRuns, QStringList());
}

} // namespace
} // namespace brindlemoor
