#include "Safety/GitHookModel.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(GitHookCatalogTest, LooksUpStandardHooksExactly)
{
    ASSERT_EQ(GitHookCatalog::standardHooks().size(), 24);
    EXPECT_EQ(GitHookCatalog::byName().size(), 24);
    const auto preCommit = GitHookCatalog::byName().constFind(QStringLiteral("pre-commit"));
    ASSERT_NE(preCommit, GitHookCatalog::byName().constEnd());
    EXPECT_EQ(*preCommit, GitHookCatalog::standardHooks().first());
    EXPECT_EQ(preCommit->lifecycle, GitHookLifecycle::commit);
    for (const char *missing : {"pre-commit.sample", "Pre-Commit", "PRE-COMMIT"})
        EXPECT_FALSE(GitHookCatalog::byName().contains(QString::fromLatin1(missing))) << missing;
    EXPECT_EQ(GitHookCatalog::commonClientHookNames().first(), QStringLiteral("pre-commit"));
    EXPECT_EQ(GitHookCatalog::commonClientHookNames().size(), 10);

    EXPECT_EQ(GitHookCatalog::byName().value(QStringLiteral("update"), GitHookCatalog::standardHooks().first())
                  .defaultTemplate,
              QStringLiteral("#!/usr/bin/env bash\nset -euo pipefail\n\n# Git update hook\n"
                             "# Server-side hook invoked once per ref being updated on push.\n"));
    EXPECT_EQ(GitHookCatalogEntry(QStringLiteral("x"), GitHookLifecycle::other, QStringLiteral("s"), QStringLiteral("#!"))
                  .defaultTemplate,
              QStringLiteral("#!"));
}

TEST(GitHookCatalogTest, LifecyclesAreBuiltFromTheirLabelsOnly)
{
    EXPECT_EQ(gitHookLifecycleFromRawValue(QStringLiteral("Checkout & Merge")), GitHookLifecycle::checkoutMerge);
    EXPECT_EQ(gitHookLifecycleFromRawValue(QStringLiteral("checkoutMerge")), std::nullopt);
    EXPECT_EQ(gitHookLifecycleFromRawValue(QStringLiteral("Other")), std::nullopt);
    EXPECT_EQ(rawValue(GitHookLifecycle::other), QStringLiteral("Custom"));
    EXPECT_EQ(allGitHookLifecycles().size(), 7);
}

TEST(GitHookCatalogTest, OnlyHooksOfTheFolderItselfAreMutableInPlace)
{
    struct Case {
        GitHookKind kind;
        bool externalLink;
        bool mutableInPlace;
    };
    const Case cases[] = {
        {GitHookKind::active(), false, true},
        {GitHookKind::inactive(), false, true},
        {GitHookKind::active(), true, false},
        {GitHookKind::sample(), false, false},
        {GitHookKind::frameworkConfig(QStringLiteral("Husky")), false, false},
    };
    for (const Case &c : cases) {
        GitHookEntry entry;
        entry.kind = c.kind;
        entry.isExecutable = true;
        entry.isExternalSymlink = c.externalLink;
        EXPECT_EQ(entry.isMutableInPlace(), c.mutableInPlace) << static_cast<int>(c.kind.value);
    }
    EXPECT_NE(GitHookKind::frameworkConfig(QStringLiteral("Husky")), GitHookKind::frameworkConfig(QStringLiteral("husky")));

    GitHooksSnapshot snapshot;
    EXPECT_FALSE(snapshot.hasCustomHooksPath());
    snapshot.configuredHooksPath = QString();
    EXPECT_FALSE(snapshot.hasCustomHooksPath());

    EXPECT_EQ(GitHooksError(GitHooksError::Kind::notARegularFile, QStringLiteral("/a b")).description(),
              QStringLiteral("'/a b' is not a readable regular file."));
    EXPECT_EQ(GitHooksError(GitHooksError::Kind::writeFailed, QStringLiteral("Disk full")).description(),
              QStringLiteral("Failed to update hook file: Disk full"));
}
