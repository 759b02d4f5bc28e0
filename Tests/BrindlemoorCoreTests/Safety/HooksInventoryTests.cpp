/*
 * Check what inspectHooks() gathers from the hooks folder, from core.hooksPath and from hook
 * manager files at the worktree root. A test arranges files and configuration first and takes the
 * snapshot afterwards, because a snapshot does not follow later changes and a new state needs a
 * new call. Entries are looked up by name, and whole lists are compared where their order matters
 * too. The last test covers finding the folder when git cannot be started.
 */
#include "HooksTestSupport.h"
#include "ListValues.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The pointer leads into the snapshot's own list, so the snapshot must outlive it and must not be
// a temporary. A missing name gives nullptr, which some tests expect as proof that a file was left
// out.
const GitHookEntry *entryNamed(const GitHooksSnapshot &snapshot, const QString &name)
{
    for (const GitHookEntry &entry : snapshot.entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QStringList names(const QList<GitHookEntry> &entries) { return valuesOf(entries, &GitHookEntry::name); }

} // namespace

// Nothing is written here, so the test depends on the samples that a new repository receives.
TEST(HooksInventoryTest, AFreshRepositoryListsItsSamples)
{
    HooksFixture f;
    const GitHooksSnapshot snapshot = f.service().inspectHooks();
    EXPECT_EQ(snapshot.activeHooksDir, f.hooks());
    EXPECT_TRUE(snapshot.activeHooksDirExists);
    EXPECT_FALSE(snapshot.configuredHooksPath.has_value());
    EXPECT_FALSE(snapshot.configuredHooksOrigin.has_value());
    EXPECT_FALSE(snapshot.isActiveHooksDirOutsideRepository);
    EXPECT_FALSE(snapshot.sampleHooks().isEmpty());
    // Equal sizes mean that the folder yields samples and nothing else.
    EXPECT_EQ(snapshot.sampleHooks().size(), snapshot.entries.size());
    EXPECT_EQ(snapshot.activeCount(), 0);

    const GitHookEntry *sample = entryNamed(snapshot, QStringLiteral("pre-commit.sample"));
    // An assertion, not an expectation, because the lines below dereference the pointer.
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->kind, GitHookKind::sample());
    // The name without its suffix decides the lifecycle and whether the hook is a standard one, so
    // a sample is described like the hook it stands for.
    EXPECT_EQ(sample->baseHookName, QStringLiteral("pre-commit"));
    EXPECT_EQ(sample->lifecycle, GitHookLifecycle::commit);
    EXPECT_TRUE(sample->isStandardHook);
    EXPECT_FALSE(sample->isTrackedInRepo);
}

// Two hooks are told apart by their execute bits, two files must not be listed, and one link is
// judged by its target.
TEST(HooksInventoryTest, ClassifiesTheFilesOfTheHooksFolder)
{
    HooksFixture f;
    // The mode 0755 makes this hook active, while 0644 leaves my-check inactive.
    f.write(f.hook(QStringLiteral("pre-commit")), "#!/bin/sh\n", 0755);
    f.write(f.hook(QStringLiteral("my-check")), "#!/bin/sh\n", 0644);
    f.write(f.hook(QStringLiteral(".hidden")), "#!/bin/sh\n", 0755);
    // A standard name with execute bits would count as active if subfolders were searched, so its
    // absence from the active list shows that they are not.
    f.write(f.hook(QStringLiteral("sub/post-merge")), "#!/bin/sh\n", 0755);
    f.write(f.repository.filePath(QStringLiteral("scripts/pre-push")), "#!/bin/sh\nexit 0\n", 0755);
    // A relative link is resolved from the folder that holds it, so the two steps up lead from
    // .git/hooks to the worktree root.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../scripts/pre-push"), f.hook(QStringLiteral("pre-push"))));

    const GitHooksSnapshot snapshot = f.service().inspectHooks();
    EXPECT_EQ(names(snapshot.activeHooks()), (QStringList{QStringLiteral("pre-commit"), QStringLiteral("pre-push")}));
    EXPECT_EQ(names(snapshot.inactiveHooks()), QStringList{QStringLiteral("my-check")});
    EXPECT_EQ(entryNamed(snapshot, QStringLiteral(".hidden")), nullptr);
    EXPECT_EQ(entryNamed(snapshot, QStringLiteral("sub")), nullptr);

    const GitHookEntry *custom = entryNamed(snapshot, QStringLiteral("my-check"));
    EXPECT_EQ(custom->lifecycle, GitHookLifecycle::other);
    EXPECT_EQ(custom->summary, QStringLiteral("Custom script in the active Git hooks directory."));

    const GitHookEntry *link = entryNamed(snapshot, QStringLiteral("pre-push"));
    EXPECT_TRUE(link->isSymlink);
    EXPECT_EQ(link->symlinkTarget, QStringLiteral("../../scripts/pre-push"));
    // External means outside the hooks folder, not outside the repository. That is enough to rule
    // out changing the hook in place.
    EXPECT_TRUE(link->isExternalSymlink);
    // The script was never added to git, so this flag cannot depend on the index.
    EXPECT_TRUE(link->isTrackedInRepo);
    // The size is that of the target: 10 bytes for the first line and 7 for the second. The link
    // itself would measure 22, the length of its target path.
    EXPECT_EQ(link->fileSize, 17);
    EXPECT_EQ(link->path, f.hook(QStringLiteral("pre-push")));
    EXPECT_FALSE(link->isMutableInPlace());
}

// The folder .githooks is both the configured hooks folder and a known hook manager location, so
// its files could be found twice.
TEST(HooksInventoryTest, ARepositoryHooksPathIsListedOnceAsTheHooksFolder)
{
    HooksFixture f;
    f.write(f.repository.filePath(QStringLiteral(".githooks/pre-commit")), "#!/bin/sh\n", 0755);
    f.repository.git({QStringLiteral("config"), QStringLiteral("core.hooksPath"), QStringLiteral(".githooks")});

    const GitHooksSnapshot snapshot = f.service().inspectHooks();
    // The relative setting is resolved against the worktree root, while configuredHooksPath keeps
    // it as it was written.
    EXPECT_EQ(snapshot.activeHooksDir, f.repository.filePath(QStringLiteral(".githooks")));
    EXPECT_EQ(snapshot.configuredHooksPath, QStringLiteral(".githooks"));
    EXPECT_EQ(snapshot.configuredHooksOrigin, QStringLiteral("Local (.git/config)"));
    EXPECT_FALSE(snapshot.isGlobalHooksPath);
    EXPECT_FALSE(snapshot.isActiveHooksDirOutsideRepository);
    EXPECT_EQ(snapshot.detectedFrameworks, QStringList{QStringLiteral(".githooks")});
    // Two entries would mean that the hook was listed again as a manager's file. The assertion
    // also guards the index below.
    ASSERT_EQ(snapshot.entries.size(), 1);
    EXPECT_EQ(snapshot.entries[0].kind, GitHookKind::active());
    EXPECT_TRUE(snapshot.entries[0].isTrackedInRepo);
}

// The same situation is set up first through the repository's configuration and then through the
// user's, and only the second counts as global.
TEST(HooksInventoryTest, HooksPathsOutsideTheRepositoryAreReportedWithTheirOrigin)
{
    HooksFixture f;
    const TemporaryDirectory outside(QStringLiteral("hooks-outside"));
    f.repository.git({QStringLiteral("config"), QStringLiteral("core.hooksPath"), outside.path()});
    const GitHooksSnapshot local = f.service().inspectHooks();
    EXPECT_EQ(local.activeHooksDir, outside.path());
    EXPECT_TRUE(local.isActiveHooksDirOutsideRepository);
    EXPECT_FALSE(local.isGlobalHooksPath);
    // A local value takes precedence over a global one, so it has to go before the global setting
    // can be seen.
    f.repository.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("core.hooksPath")});

    // This folder is never created. Its name alone is enough for Husky to be detected.
    const QString globalHooks = QDir::homePath() + QStringLiteral("/husky-hooks");
    f.repository.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.hooksPath"), globalHooks});
    const GitHooksSnapshot global = f.service().inspectHooks();
    // The global setting outlives this repository and would reach other tests, so it is removed
    // before the expectations. They need only the snapshot already taken.
    f.repository.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                      QStringLiteral("core.hooksPath")});
    EXPECT_TRUE(global.isGlobalHooksPath);
    EXPECT_EQ(global.configuredHooksOrigin, QStringLiteral("Global (~/.gitconfig)"));
    EXPECT_TRUE(global.isActiveHooksDirOutsideRepository);
    EXPECT_FALSE(global.activeHooksDirExists);
    EXPECT_EQ(global.detectedFrameworks, QStringList{QStringLiteral("Husky")});
}

// Manager files give two results: one entry for each file and one name for each manager.
TEST(HooksInventoryTest, FindsHookManagersAtTheWorktreeRoot)
{
    HooksFixture f;
    const QString root = f.repository.path();
    // Both spellings of the file are listed as entries, but they add the name pre-commit just
    // once.
    f.write(root + QStringLiteral("/.pre-commit-config.yaml"), "repos: []\n");
    f.write(root + QStringLiteral("/.pre-commit-config.yml"), "repos: []\n");
    const TemporaryDirectory outside(QStringLiteral("outside"));
    f.write(outside.filePath(QStringLiteral("lefthook.yml")), "pre-commit:\n");
    // The link leads out of the repository, so neither an entry nor a manager name is expected for
    // it.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("lefthook.yml")), root + QStringLiteral("/lefthook.yml")));
    QDir().mkpath(root + QStringLiteral("/.husky/_"));
    // The file .gitignore and the folder named _ belong to the manager's own housekeeping and must
    // not appear as hook scripts.
    for (const char *name : {".gitignore", "pre-commit", "10-check", "9-check"})
        f.write(root + QStringLiteral("/.husky/") + QLatin1String(name), "npx lint\n", 0755);
    // The keys stand in the opposite order to the expected names, so the order in the file has no
    // effect.
    f.write(root + QStringLiteral("/package.json"), R"({"lint-staged": {}, "name": "x", "husky": {}})");

    const GitHooksSnapshot snapshot = f.service().inspectHooks();
    // Numbers in names are compared by value, which puts 9-check before 10-check. Comparing
    // character by character would reverse them.
    EXPECT_EQ(names(snapshot.frameworkConfigs()),
              (QStringList{QStringLiteral(".pre-commit-config.yaml"), QStringLiteral(".pre-commit-config.yml"),
                           QStringLiteral(".husky/9-check"), QStringLiteral(".husky/10-check"),
                           QStringLiteral(".husky/pre-commit"), QStringLiteral("package.json")}));
    EXPECT_EQ(snapshot.detectedFrameworks, (QStringList{QStringLiteral("pre-commit"), QStringLiteral("Husky"),
                                                        QStringLiteral("lint-staged")}));
    const GitHookEntry *husky = entryNamed(snapshot, QStringLiteral(".husky/pre-commit"));
    // The manager decides the kind, while the lifecycle and the standard flag come from the file
    // name after the folder.
    EXPECT_EQ(husky->kind, GitHookKind::frameworkConfig(QStringLiteral("Husky")));
    EXPECT_EQ(husky->lifecycle, GitHookLifecycle::commit);
    EXPECT_TRUE(husky->isStandardHook);
    EXPECT_EQ(entryNamed(snapshot, QStringLiteral(".husky/9-check"))->summary,
              QStringLiteral("Hook script stored in .husky/ (not currently set as core.hooksPath)."));
    const GitHookEntry *package = entryNamed(snapshot, QStringLiteral("package.json"));
    EXPECT_EQ(package->kind, GitHookKind::frameworkConfig(QStringLiteral("Husky + lint-staged")));
    EXPECT_EQ(package->summary, QStringLiteral("Contains Husky, lint-staged configuration."));

    // A package.json that is too large or no object says nothing.
    for (const QByteArray &content : {QByteArray(2 * 1024 * 1024, ' ') + "{\"husky\": {}}", QByteArray("[\"husky\"]")}) {
        // The first content is a valid object behind 2 MiB of blanks, so only its size rules it
        // out. The second is valid JSON with an array at the top.
        f.write(root + QStringLiteral("/package.json"), content);
        const GitHooksSnapshot ignored = f.service().inspectHooks();
        EXPECT_EQ(entryNamed(ignored, QStringLiteral("package.json")), nullptr);
        // Just lint-staged can be checked here, because the .husky folder still makes Husky a
        // detected manager.
        EXPECT_FALSE(ignored.detectedFrameworks.contains(QStringLiteral("lint-staged")));
    }
}

// Linked worktrees share the hooks of the main repository, so the expected folder is the same
// throughout.
TEST(HooksInventoryTest, TheHooksFolderComesFromGitOrTheCommonDirectory)
{
    HooksFixture f;
    TestRepository worktree = f.repository.addWorktree(QStringLiteral("side"));
    // The context is taken with the working runner, so the broken one below affects nothing but
    // the service.
    const RepositoryContext context = contextOf(worktree, *f.runner);
    EXPECT_EQ(GitHooksService(context, f.runner).resolveActiveHooksDir(), f.hooks());
    // With a git that cannot be started, the folder has to come from the common directory stored
    // in the context.
    const auto broken = makeTestRunner({QStringLiteral("/nonexistent/git"), {}, {}, {}});
    EXPECT_EQ(GitHooksService(context, broken).resolveActiveHooksDir(), f.hooks());
    // A failed configuration lookup leaves the path unset and does not stop the inspection.
    EXPECT_EQ(GitHooksService(context, broken).inspectHooks().configuredHooksPath, std::nullopt);
}
