/*
 * Exercises the name and email rules, the derived state of an identity, and loading and saving it
 * through real git. The two static checks are driven by tables of accepted and refused values. The
 * load and save tests point a runner at a private configuration file, then compare three views of
 * the outcome: the loaded status, the file as git reads it back, and the runner's transcript. The
 * transcript shows which commands a save ran and in what order, or that a refused save ran none.
 */
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "System/GitIdentityStatus.h"

#include "FakeExecutable.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// A runner whose global configuration is a file of this test's own.
struct IsolatedIdentityConfig {
    // Members initialise in declaration order, so the folder has to precede the path built from
    // it.
    TemporaryDirectory folder;
    QString config = folder.filePath(QStringLiteral("gitconfig"));
    GitRunner runner{std::make_shared<GitTranscriptStore>(50)};

    // GIT_CONFIG_GLOBAL redirects every `--global` access to the private file, which keeps the
    // developer's own identity untouched. The file is not created here, so a test starts without
    // one.
    IsolatedIdentityConfig() { runner.updateRuntimeConfiguration(std::nullopt, std::nullopt, {{"GIT_CONFIG_GLOBAL", config}}); }

    // Goes round the runner, so checking a value adds nothing to the transcript. Git ends each
    // value with a newline, and a missing key gives empty output with a failing exit, which is
    // tolerated.
    QString value(const QString &key) const
    {
        return QString::fromUtf8(
            runGitAllowingFailure(folder.path(), {"config", "--file", config, "--get-all", key}).out);
    }
};

} // namespace

TEST(GitIdentityStatusTest, ChecksNames)
{
    // Surrounding blanks are trimmed before the check, but a line break inside the name is
    // refused. The length limit is inclusive: 200 characters pass, 201 do not.
    const std::vector<std::pair<QString, bool>> rows{
        {"Ada Lovelace", true},
        {"  Ada  ", true},
        {"A", true},
        {QString(200, QLatin1Char('n')), true},
        {QString(201, QLatin1Char('n')), false},
        {"   ", false},
        {"", false},
        {"Ada <ada@example.com>", false},
        {"Ada > Bob", false},
        {"Ada\nLovelace", false},
        {"Ada\rLovelace", false},
    };
    for (const auto &[name, valid] : rows)
        EXPECT_EQ(GitIdentityStatus::isValidName(name), valid) << name.toStdString();
}

TEST(GitIdentityStatusTest, ChecksAddresses)
{
    const QString local = QString(250, QLatin1Char('a'));
    // "@b.io" adds 5 characters, so 249 + 5 = 254 is the longest accepted address and 250 + 5 =
    // 255 is refused. The domain needs a dot, no empty label, and a last label longer than one
    // character.
    const std::vector<std::pair<QString, bool>> rows{
        {"ada@example.com", true},
        {"\nada@example.com\n", true},
        {"a@b.io", true},
        {local + "@b.io", false}, // 255 characters
        {QString(249, QLatin1Char('a')) + "@b.io", true}, // 254 characters
        {"ada example@example.com", false},
        {"ada\t@example.com", false},
        {"adaexample.com", false},
        {"ada@@example.com", false},
        {"a@b@example.com", false},
        {"@example.com", false},
        {"ada@localhost", false},
        {"ada@example..com", false},
        {"ada@example.com.", false},
        {"ada@.example.com", false},
        {"ada@example.c", false},
        {"", false},
        {"<ada@example.com>", false},
        {"ada\"@example.com", false},
        {"ad(a)@example.com", false},
        {"a,da@example.com", false},
        {"a;da@example.com", false},
        {"a:da@example.com", false},
        {"a[da]@example.com", false},
        {"a\\da@example.com", false},
    };
    for (const auto &[address, plausible] : rows)
        EXPECT_EQ(GitIdentityStatus::isPlausibleEmail(address), plausible) << address.toStdString();
}

TEST(GitIdentityStatusTest, DerivesCompleteness)
{
    EXPECT_FALSE((GitIdentityStatus{"   ", "ada@example.com"}).hasName());
    EXPECT_FALSE((GitIdentityStatus{"   ", "ada@example.com"}).isComplete());
    EXPECT_FALSE((GitIdentityStatus{"Ada", ""}).isComplete());
    EXPECT_FALSE((GitIdentityStatus{"Ada", ""}).hasValidEmail());
    EXPECT_TRUE((GitIdentityStatus{"Ada", " ada@example.com "}).isComplete());
}

TEST(GitIdentityStatusTest, LoadsAndSavesTheGlobalIdentity)
{
    IsolatedIdentityConfig global;
    const GitIdentityStatus empty = GitIdentityStatus::load(global.runner);
    // A configuration file that does not exist loads as two empty strings, not as an error.
    EXPECT_EQ(empty, (GitIdentityStatus{"", ""}));
    EXPECT_FALSE(empty.isComplete());

    GitIdentityStatus::save(QStringLiteral("  Ada Lovelace "), QStringLiteral("\nada@example.com\n"), global.runner);
    EXPECT_EQ(global.value("user.name"), QStringLiteral("Ada Lovelace\n"));
    EXPECT_EQ(global.value("user.email"), QStringLiteral("ada@example.com\n"));
    const GitIdentityStatus loaded = GitIdentityStatus::load(global.runner);
    EXPECT_EQ(loaded, (GitIdentityStatus{"Ada Lovelace", "ada@example.com"}));
    EXPECT_TRUE(loaded.isComplete());

    // Both runs are recorded; the name goes first.
    const auto entries = global.runner.transcript()->snapshot();
    // The load before the save and the one after it leave no entries, so exactly two remain. A
    // fatal assertion is needed because the lines below index into the list.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].arguments, (QStringList{"config", "--global", "user.name", "Ada Lovelace"}));
    EXPECT_EQ(entries[1].arguments, (QStringList{"config", "--global", "user.email", "ada@example.com"}));
}

TEST(GitIdentityStatusTest, RefusesInvalidValuesBeforeStartingGit)
{
    IsolatedIdentityConfig global;
    struct Row {
        QString name;
        QString email;
        QString message;
    };
    const std::vector<Row> rows{
        {"   ", "ada@example.com", "Enter a name without < or >."},
        {QString(201, QLatin1Char('n')), "ada@example.com", "Enter a name without < or >."},
        {"Ada <x>", "ada@example.com", "Enter a name without < or >."},
        {"Ada\nLovelace", "not an address", "Enter a name without < or >."}, // the name is checked first
        {"Ada", "ada @example.com", "Enter a valid email address."},
        {"Ada", "", "Enter a valid email address."},
    };
    for (const Row &row : rows) {
        try {
            GitIdentityStatus::save(row.name, row.email, global.runner);
            // Reached only when the save returns normally, which would otherwise let a missing
            // exception go unnoticed.
            ADD_FAILURE() << "saved " << row.name.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::operationFailed);
            EXPECT_EQ(error.message(), row.message);
        }
    }
    // The runner is shared by all rows, so this covers each refused save. Because both values are
    // checked up front, a bad email cannot leave a new name written on its own.
    EXPECT_TRUE(global.runner.transcript()->snapshot().empty());
    EXPECT_FALSE(QFile::exists(global.config));
}
