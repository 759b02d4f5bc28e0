#include "Git/GitEnvironment.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

GitEnvironmentInputs baseInputs()
{
    GitEnvironmentInputs inputs;
    inputs.processEnvironment = {{"PATH", "/usr/bin:/bin"}, {"HOME", "/home/u"}};
    inputs.homeDirectory = QStringLiteral("/home/u");
    return inputs;
}

QString valueOf(const GitEnvironment &environment, const QString &key)
{
    const auto it = environment.find(key);
    return it == environment.end() ? QStringLiteral("<absent>") : it->second;
}

} // namespace

TEST(GitEnvironmentTest, StripsRepositoryLocatingVariablesButExtraMaySetThem)
{
    GitEnvironmentInputs inputs = baseInputs();
    for (const QString &key : strippedGitEnvKeys())
        inputs.processEnvironment[key] = QStringLiteral("/elsewhere");
    inputs.customEnvironment = {{"GIT_DIR", "/custom"}, {"MY_VAR", "1"}};
    inputs.extra = {{"GIT_INDEX_FILE", "/tmp/index"}};
    const GitEnvironment environment = buildGitEnvironment(inputs);
    for (const QString &key : strippedGitEnvKeys()) {
        if (key != QLatin1String("GIT_INDEX_FILE")) {
            EXPECT_EQ(valueOf(environment, key), QStringLiteral("<absent>")) << key.toStdString();
        }
    }
    EXPECT_EQ(valueOf(environment, "GIT_INDEX_FILE"), "/tmp/index");
    EXPECT_EQ(valueOf(environment, "MY_VAR"), "1");
}

TEST(GitEnvironmentTest, NamesHoldingEqualsOrNulCannotPoseAsAnotherVariable)
{
    GitEnvironmentInputs inputs = baseInputs();
    inputs.customEnvironment = {{"GIT_DIR=/evil", "x"}, {QString::fromLatin1("A\0B", 3), "y"}, {"", "z"}};
    inputs.extra = {{"GIT_WORK_TREE=/evil", "x"}};
    const auto encoded = encodeEnvironment(buildGitEnvironment(inputs));
    for (const QByteArray &entry : encoded) {
        EXPECT_FALSE(entry.startsWith("GIT_DIR=")) << entry.constData();
        EXPECT_FALSE(entry.startsWith("GIT_WORK_TREE=")) << entry.constData();
        EXPECT_FALSE(entry.startsWith("=")) << entry.constData();
    }
}

TEST(GitEnvironmentTest, PathIsCompletedInOrder)
{
    struct Case {
        std::optional<QString> path;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin:/bin"), QStringLiteral("/usr/bin:/bin:/usr/local/bin:/home/u/.local/bin")},
        {QStringLiteral("/usr/local/bin:/usr/bin"), QStringLiteral("/usr/local/bin:/usr/bin:/home/u/.local/bin")},
        {QStringLiteral("/home/u/.local/bin:/usr/local/bin"), QStringLiteral("/home/u/.local/bin:/usr/local/bin")},
        {QStringLiteral("/usr/bin:"), QStringLiteral("/usr/bin::/usr/local/bin:/home/u/.local/bin")},
        {std::nullopt, QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/home/u/.local/bin")},
    };
    for (const Case &c : cases) {
        GitEnvironmentInputs inputs = baseInputs();
        if (c.path)
            inputs.processEnvironment["PATH"] = *c.path;
        else
            inputs.processEnvironment.erase("PATH");
        EXPECT_EQ(valueOf(buildGitEnvironment(inputs), "PATH"), c.expected) << c.path.value_or("<none>").toStdString();
    }
}

TEST(GitEnvironmentTest, ReadOnlyAndLiteralFlags)
{
    GitEnvironmentInputs inputs = baseInputs();
    inputs.customEnvironment = {{"LC_ALL", "de_DE.UTF-8"}};
    const GitEnvironment mutating = buildGitEnvironment(inputs);
    EXPECT_EQ(valueOf(mutating, "LC_ALL"), "de_DE.UTF-8");
    EXPECT_EQ(valueOf(mutating, "GIT_OPTIONAL_LOCKS"), "<absent>");
    EXPECT_EQ(valueOf(mutating, "GIT_LITERAL_PATHSPECS"), "<absent>");
    EXPECT_EQ(valueOf(mutating, "GIT_TERMINAL_PROMPT"), "0");

    inputs.readOnly = true;
    inputs.literalPathspecs = true;
    const GitEnvironment reading = buildGitEnvironment(inputs);
    EXPECT_EQ(valueOf(reading, "LC_ALL"), "C");
    EXPECT_EQ(valueOf(reading, "GIT_OPTIONAL_LOCKS"), "0");
    EXPECT_EQ(valueOf(reading, "GIT_LITERAL_PATHSPECS"), "1");
}

TEST(GitEnvironmentTest, ConfigEntriesAreAppendedAfterInheritedOnes)
{
    struct Case {
        std::optional<QString> inherited;
        int first;
    };
    for (const Case &c : {Case{std::nullopt, 0}, Case{QStringLiteral("2"), 2}, Case{QStringLiteral("abc"), 0},
                          Case{QStringLiteral("99999999999999999999999"), 0}}) {
        GitEnvironmentInputs inputs = baseInputs();
        if (c.inherited)
            inputs.processEnvironment["GIT_CONFIG_COUNT"] = *c.inherited;
        const GitEnvironment environment = buildGitEnvironment(inputs);
        EXPECT_EQ(valueOf(environment, QStringLiteral("GIT_CONFIG_KEY_%1").arg(c.first)), "safe.bareRepository");
        EXPECT_EQ(valueOf(environment, QStringLiteral("GIT_CONFIG_VALUE_%1").arg(c.first)), "explicit");
        EXPECT_EQ(valueOf(environment, QStringLiteral("GIT_CONFIG_KEY_%1").arg(c.first + 1)), "protocol.ext.allow");
        EXPECT_EQ(valueOf(environment, QStringLiteral("GIT_CONFIG_VALUE_%1").arg(c.first + 1)), "never");
        EXPECT_EQ(valueOf(environment, "GIT_CONFIG_COUNT"), QString::number(c.first + 2));
    }
}

TEST(GitEnvironmentTest, HelpersAndSocket)
{
    GitEnvironmentInputs inputs = baseInputs();
    inputs.processEnvironment["SSH_AUTH_SOCK"] = QStringLiteral("/run/agent");
    GitEnvironment environment = buildGitEnvironment(inputs);
    EXPECT_EQ(valueOf(environment, "GIT_ASKPASS"), "<absent>");
    EXPECT_EQ(valueOf(environment, "SSH_ASKPASS_REQUIRE"), "<absent>");
    EXPECT_EQ(valueOf(environment, "SSH_AUTH_SOCK"), "/run/agent");

    inputs.askpassPath = QStringLiteral("/opt/b/BrindlemoorAskpass");
    inputs.sshAskpassPath = QStringLiteral("/opt/b/BrindlemoorSSHAskpass");
    inputs.sshAuthSockOverride = QStringLiteral("/home/u/.1password/agent.sock");
    environment = buildGitEnvironment(inputs);
    EXPECT_EQ(valueOf(environment, "GIT_ASKPASS"), "/opt/b/BrindlemoorAskpass");
    EXPECT_EQ(valueOf(environment, "SSH_ASKPASS"), "/opt/b/BrindlemoorSSHAskpass");
    EXPECT_EQ(valueOf(environment, "SSH_ASKPASS_REQUIRE"), "force");
    EXPECT_EQ(valueOf(environment, "SSH_AUTH_SOCK"), "/home/u/.1password/agent.sock");
}
