#include "Credentials/AskpassPrompt.h"

#include "FakeExecutable.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

using Prompt = AskpassPrompt;

CredentialPromptContext context(QString url, QString scheme, QString host, std::optional<qint64> port = std::nullopt,
                                std::optional<QString> user = std::nullopt)
{
    return {std::move(url), std::move(scheme), std::move(host), port, std::move(user)};
}

Prompt unknown(const char *text)
{
    return {Prompt::Unknown{QString::fromUtf8(text)}};
}

std::string describe(const Prompt &prompt)
{
    return std::visit(
        [](const auto &value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Prompt::Unknown>)
                return "unknown(" + value.text.toStdString() + ")";
            else if constexpr (std::is_same_v<T, Prompt::Passphrase>)
                return "passphrase(" + value.keyPath.toStdString() + ")";
            else if constexpr (std::is_same_v<T, Prompt::HostKeyVerification>)
                return "hostKey(" + value.prompt.host.toStdString() + ")";
            else
                return (std::is_same_v<T, Prompt::Username> ? "username(" : "password(")
                    + value.context.url.toStdString() + " host=" + value.context.host.toStdString() + ")";
        },
        prompt.value);
}

} // namespace

TEST(AskpassPromptParserTest, ClassifiesGitAndSshQuestions)
{
    struct Case {
        const char *text;
        AskpassMode mode;
        Prompt expected;
    };
    const Case cases[] = {
        {"Username for 'https://Example.COM': ", AskpassMode::git,
            {Prompt::Username{context("https://Example.COM", "https", "example.com")}}},
        {"PASSWORD FOR 'https://jo%40x@git.example.com:8443/r.git': ", AskpassMode::git,
            {Prompt::Password{
                context("https://jo%40x@git.example.com:8443/r.git", "https", "git.example.com", 8443, "jo@x")}}},
        {"Password for \"http://localhost:9000\": ", AskpassMode::git,
            {Prompt::Password{context("http://localhost:9000", "http", "localhost", 9000)}}},
        {"Password for 'http://[::1]:3000': ", AskpassMode::git,
            {Prompt::Password{context("http://[::1]:3000", "http", "[::1]", 3000)}}},
        // Quotes that differ, no quotes, empty quotes, no host.
        {"Username for 'https://example.com\": ", AskpassMode::git, unknown("Username for 'https://example.com\":")},
        {"Username for https://example.com: ", AskpassMode::git, unknown("Username for https://example.com:")},
        {"Username for '': ", AskpassMode::git, unknown("Username for '':")},
        {"Username for 'https://': ", AskpassMode::git, unknown("Username for 'https://':")},
        // A URL whose line break would let it pose as another question.
        {"Username for 'https://evil.example\nPassword for https://example.com': ", AskpassMode::git,
            unknown("Username for 'https://evil.example\nPassword for https://example.com':")},
        // The same once decoded, in the user name or the password: a CR reaching the dialog, a NUL
        // cutting the keyring key.
        {"Password for 'https://jo%0DPassword%20for%20x@example.com': ", AskpassMode::git,
            unknown("Password for 'https://jo%0DPassword%20for%20x@example.com':")},
        {"Password for 'https://jo%00x@example.com': ", AskpassMode::git,
            unknown("Password for 'https://jo%00x@example.com':")},
        {"Username for 'https://jo:p%0A@example.com': ", AskpassMode::git,
            unknown("Username for 'https://jo:p%0A@example.com':")},
        // ssh questions mean nothing in git mode, and git questions nothing in ssh mode.
        {"Enter passphrase for key '/home/u/.ssh/id_ed25519': ", AskpassMode::git,
            unknown("Enter passphrase for key '/home/u/.ssh/id_ed25519':")},
        {"git@example.com's password: ", AskpassMode::git, unknown("git@example.com's password:")},
        {"Username for 'https://example.com': ", AskpassMode::ssh, unknown("Username for 'https://example.com':")},

        {"Enter passphrase for key '/home/u/.ssh/id_ed25519': ", AskpassMode::ssh,
            {Prompt::Passphrase{QStringLiteral("/home/u/.ssh/id_ed25519")}}},
        {"ENTER PASSPHRASE FOR KEY \"/k y\": ", AskpassMode::ssh, {Prompt::Passphrase{QStringLiteral("/k y")}}},
        {"Enter passphrase for /home/u/.ssh/id_rsa:", AskpassMode::ssh,
            {Prompt::Passphrase{QStringLiteral("/home/u/.ssh/id_rsa")}}},
        {"Enter passphrase for key /tmp/k:", AskpassMode::ssh, {Prompt::Passphrase{QStringLiteral("/tmp/k")}}},
        {"Enter passphrase for   :", AskpassMode::ssh, unknown("Enter passphrase for   :")},
        {"Jo.Doe@Build.Example.com's password: ", AskpassMode::ssh,
            {Prompt::Password{
                context("ssh://Jo.Doe@Build.Example.com", "ssh", "build.example.com", std::nullopt, "Jo.Doe")}}},
        {"jo doe@host's password:", AskpassMode::ssh, unknown("jo doe@host's password:")},
        {"host's password:", AskpassMode::ssh, unknown("host's password:")},
        {"@host's password:", AskpassMode::ssh, unknown("@host's password:")},
        {"(jo@host) Password:", AskpassMode::ssh, unknown("(jo@host) Password:")},
        {"(jo@host)'s password:", AskpassMode::git, unknown("(jo@host)'s password:")},
        {"(jo@host)'s password:", AskpassMode::ssh, unknown("(jo@host)'s password:")},
        {"  Verification code: ", AskpassMode::ssh, unknown("Verification code:")},
    };
    for (const Case &c : cases) {
        const Prompt parsed = AskpassPromptParser::parse(QString::fromUtf8(c.text), c.mode);
        EXPECT_EQ(parsed, c.expected) << c.text << " gave " << describe(parsed);
    }
}

TEST(AskpassPromptParserTest, ReadsHostKeyQuestions)
{
    struct Case {
        const char *text;
        SSHHostKeyPrompt expected;
    };
    const Case cases[] = {
        {"The authenticity of host 'github.com (140.82.121.4)' can't be established.\n"
         "ED25519 key fingerprint is SHA256:+DiY3wvvV6TuJJhbpZisF/zLDA0zPMSvHdkr4UvCOqU.\n"
         "This key is not known by any other names.\nAre you sure you want to continue connecting "
         "(yes/no/[fingerprint])? ",
            {QStringLiteral("github.com"), std::nullopt, QStringLiteral("140.82.121.4"), QStringLiteral("ED25519"),
                QStringLiteral("SHA256:+DiY3wvvV6TuJJhbpZisF/zLDA0zPMSvHdkr4UvCOqU")}},
        {"The authenticity of host '[localhost]:2222 ([127.0.0.1]:2222)' can't be established.\r\n"
         "ECDSA key fingerprint is SHA256:abc.",
            {QStringLiteral("localhost"), 2222, QStringLiteral("127.0.0.1"), QStringLiteral("ECDSA"),
                QStringLiteral("SHA256:abc")}},
        {"The authenticity of host 'build.example' can't be established.",
            {QStringLiteral("build.example"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"Warning: key changed. Continue connecting (yes/no)?", {}},
    };
    for (const Case &c : cases) {
        const Prompt parsed = AskpassPromptParser::parse(QString::fromUtf8(c.text), AskpassMode::ssh);
        EXPECT_EQ(parsed, Prompt{Prompt::HostKeyVerification{c.expected}}) << c.text << " gave " << describe(parsed);
    }
    // In git mode even a host-key question is unknown.
    EXPECT_TRUE(std::holds_alternative<Prompt::Unknown>(
        AskpassPromptParser::parse(QString::fromUtf8(cases[0].text), AskpassMode::git).value));
}

TEST(AskpassPromptParserTest, ChecksFingerprintsAgainstThePublishedTable)
{
    using Kind = PublishedHostKeyCheck::Kind;
    struct Case {
        const char *host;
        std::optional<qint64> port;
        std::optional<QString> fingerprint;
        PublishedHostKeyCheck expected;
    };
    const QString listed = QStringLiteral("SHA256:p2QAMXNIC1TJYWeIOttrVc98/R1BUFWu3/LiyKgUfQM");
    const QString other = QStringLiteral("SHA256:0000000000000000000000000000000000000000000");
    const Case cases[] = {
        {"GitHub.COM", std::nullopt, listed, {Kind::matches, QStringLiteral("GitHub")}},
        {"github.com", 22, listed, {Kind::matches, QStringLiteral("GitHub")}},
        {"github.com", std::nullopt, other, {Kind::mismatch, QStringLiteral("GitHub")}},
        {"github.com", 2222, listed, {}},
        {"github.com", std::nullopt, std::nullopt, {}},
        {"github.com", std::nullopt, QStringLiteral("MD5:16:27:ac"), {}},
        {"example.com", std::nullopt, listed, {}},
    };
    for (const Case &c : cases) {
        SSHHostKeyPrompt prompt;
        prompt.host = QString::fromLatin1(c.host);
        prompt.port = c.port;
        prompt.fingerprint = c.fingerprint;
        EXPECT_EQ(prompt.publishedKeyCheck(), c.expected) << c.host;
    }
    for (const auto &[host, entry] : SSHHostKeyPrompt::publishedFingerprints()) {
        EXPECT_EQ(entry.second.size(), 3u) << host.toStdString();
        for (const QString &fingerprint : entry.second)
            EXPECT_EQ(fingerprint.size(), 7 + 43) << fingerprint.toStdString();
    }
}

TEST(AskpassPromptParserTest, SecretExpectationAndModeFallback)
{
    struct Case {
        const char *text;
        bool secret;
    };
    const Case cases[] = {
        {"Username for 'https://x.example': ", false}, {"Password for 'https://x.example': ", true},
        {"Enter passphrase for key '/k': ", true},      {"Verification code:", true},
        {"Enter your PIN:", true},                     {"Type yes or no:", false},
        {"The authenticity of host 'x' can't be established.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AskpassPromptParser::parse(QString::fromUtf8(c.text)).expectsSecret(), c.secret) << c.text;
    // Without a mode, git's reading wins and ssh's is the fallback.
    EXPECT_TRUE(std::holds_alternative<Prompt::Username>(
        AskpassPromptParser::parse(QStringLiteral("Username for 'https://a.b': ")).value));
    EXPECT_TRUE(std::holds_alternative<Prompt::Passphrase>(
        AskpassPromptParser::parse(QStringLiteral("Enter passphrase for /k:")).value));
    EXPECT_EQ(askpassModeFromRawValue(QStringLiteral("ssh")), AskpassMode::ssh);
    EXPECT_EQ(askpassModeFromRawValue(QStringLiteral("SSH")), std::nullopt);
    EXPECT_TRUE(AskpassPromptParser::holdsUnsafeURL(QStringLiteral("Password for 'https://a\r.b': ")));
    EXPECT_TRUE(AskpassPromptParser::holdsUnsafeURL(QStringLiteral("Password for 'https://jo%0D@a.b': ")));
    EXPECT_TRUE(AskpassPromptParser::holdsUnsafeURL(QStringLiteral("Username for 'https://jo%00@a.b': ")));
    EXPECT_FALSE(AskpassPromptParser::holdsUnsafeURL(QStringLiteral("Password for 'https://jo%40x@a.b': ")));
    EXPECT_FALSE(AskpassPromptParser::holdsUnsafeURL(QStringLiteral("Password for 'https://a.b': ")));
}

TEST(AskpassPromptParserTest, BuildingBlocks)
{
    using Split = std::pair<QString, std::optional<qint64>>;
    EXPECT_EQ(AskpassPromptParser::splitBracketedHost(QStringLiteral(" [h]:2200 ")), Split(QStringLiteral("h"), 2200));
    EXPECT_EQ(
        AskpassPromptParser::splitBracketedHost(QStringLiteral("[h]:")), Split(QStringLiteral("h"), std::nullopt));
    EXPECT_EQ(
        AskpassPromptParser::splitBracketedHost(QStringLiteral("[h]:x")), Split(QStringLiteral("h"), std::nullopt));
    EXPECT_EQ(AskpassPromptParser::splitBracketedHost(QStringLiteral("[h")), Split(QStringLiteral("[h"), std::nullopt));
    EXPECT_EQ(
        AskpassPromptParser::splitBracketedHost(QStringLiteral("h:22")), Split(QStringLiteral("h:22"), std::nullopt));
    EXPECT_EQ(AskpassPromptParser::quotedValue(
                  QStringLiteral("see AUTHENTICITY OF HOST 'a'"), QStringLiteral("authenticity of host ")),
        QStringLiteral("a"));
    EXPECT_EQ(AskpassPromptParser::anchoredQuotedValue(QStringLiteral("x 'a'"), QStringLiteral("y ")), std::nullopt);
}
