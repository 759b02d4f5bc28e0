#include "Credentials/AskpassCredentialResolver.h"
#include "Credentials/GitCredentialAccount.h"

#include <gtest/gtest.h>

#include <map>

using namespace brindlemoor;

namespace {

// Saved secrets in memory, for the decision logic; the keyring store itself is tested against the
// real Secret Service.
class MemoryStore final : public GitCredentialStoring {
public:
    explicit MemoryStore(std::map<QString, QString> secrets = {}) : m_secrets(std::move(secrets)) {}
    [[nodiscard]] std::optional<QString> secret(const QString &account) const override
    {
        const auto it = m_secrets.find(account);
        return it == m_secrets.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void save(const QString &value, const QString &account) override { m_secrets[account] = value; }
    void remove(const QString &account) override { m_secrets.erase(account); }
    [[nodiscard]] QStringList accounts(const QString &prefix) const override
    {
        QStringList keys;
        for (const auto &[key, value] : m_secrets) {
            if (key.startsWith(prefix))
                keys.append(key);
        }
        return keys;
    }

private:
    std::map<QString, QString> m_secrets;
};

AskpassPrompt git(const char *text)
{
    return AskpassPromptParser::parse(QString::fromUtf8(text), AskpassMode::git);
}

AskpassPrompt ssh(const char *text)
{
    return AskpassPromptParser::parse(QString::fromUtf8(text), AskpassMode::ssh);
}

using Answer = AskpassAutomaticAnswer;

} // namespace

TEST(AskpassCredentialResolverTest, AnswersOnlyFromWhatMayTravel)
{
    const MemoryStore store({
        {QStringLiteral("https|one.example|ada"), QStringLiteral("ada-secret")},
        {QStringLiteral("https|two.example|ada"), QStringLiteral("a")},
        {QStringLiteral("https|two.example|bob"), QStringLiteral("b")},
        {QStringLiteral("https|localhost:9000|lo"), QStringLiteral("lo-secret")},
        {QStringLiteral("https|plain.example|ada"), QStringLiteral("never-over-http")},
        {QStringLiteral("https|empty.example|ada"), QString()},
        {QStringLiteral("ssh-password|box.example|Jo"), QStringLiteral("jo-login")},
        {QStringLiteral("ssh-key|/home/u/.ssh/id"), QStringLiteral("unlock")},
    });
    const QList<HubCredential> hub{
        HubCredential(QStringLiteral("HUB.example"), QString(), QStringLiteral("anyone-token")),
        HubCredential(QStringLiteral("named.example"), QStringLiteral("carol"), QStringLiteral("carol-token")),
        HubCredential(QStringLiteral("blank.example"), QString(), QString()),
        HubCredential(QStringLiteral("box.example"), QString(), QStringLiteral("not-for-ssh")),
    };
    const AskpassCredentialResolver resolver(store, hub, std::nullopt);
    struct Case {
        AskpassPrompt prompt;
        std::optional<Answer> expected;
    };
    const Case cases[] = {
        {git("Username for 'https://one.example': "), Answer{Answer::SavedUsername{QStringLiteral("ada")}}},
        {git("Username for 'https://two.example': "), std::nullopt},
        {git("Username for 'https://hub.example': "), Answer{Answer::HubUsername{QStringLiteral("x-access-token")}}},
        {git("Username for 'https://named.example': "), Answer{Answer::HubUsername{QStringLiteral("carol")}}},
        {git("Password for 'https://ada@one.example': "),
         Answer{Answer::SavedCredential{QStringLiteral("https|one.example|ada"), QStringLiteral("ada-secret")}}},
        {git("Password for 'https://hub.example': "), Answer{Answer::HubToken{QStringLiteral("anyone-token")}}},
        {git("Password for 'https://dave@hub.example': "), Answer{Answer::HubToken{QStringLiteral("anyone-token")}}},
        {git("Password for 'https://carol@named.example': "), Answer{Answer::HubToken{QStringLiteral("carol-token")}}},
        {git("Password for 'https://dave@named.example': "), std::nullopt},
        {git("Password for 'https://blank.example': "), std::nullopt},
        {git("Password for 'https://ada@empty.example': "), std::nullopt},
        {git("Password for 'http://ada@plain.example': "), std::nullopt},
        {git("Username for 'http://plain.example': "), std::nullopt},
        {git("Password for 'http://lo@localhost:9000': "),
         Answer{Answer::SavedCredential{QStringLiteral("https|localhost:9000|lo"), QStringLiteral("lo-secret")}}},
        {ssh("Jo@box.example's password:"),
         Answer{Answer::SavedCredential{QStringLiteral("ssh-password|box.example|Jo"), QStringLiteral("jo-login")}}},
        // An ssh login is never answered with a hosting token.
        {ssh("kim@box.example's password:"), std::nullopt},
        {ssh("Enter passphrase for key '/home/u/.ssh/id': "),
         Answer{Answer::SavedCredential{QStringLiteral("ssh-key|/home/u/.ssh/id"), QStringLiteral("unlock")}}},
        {ssh("The authenticity of host 'box.example' can't be established."), std::nullopt},
        {ssh("Verification code:"), std::nullopt},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(resolver.automaticAnswer(cases[index].prompt), cases[index].expected) << "case " << index;
}

TEST(AskpassCredentialResolverTest, ExpectedHostLimitsEverythingButPassphrases)
{
    const MemoryStore store({
        {QStringLiteral("https|git.example:8443|ada"), QStringLiteral("right-port")},
        {QStringLiteral("https|git.example|ada"), QStringLiteral("no-port")},
        {QStringLiteral("ssh-key|/k"), QStringLiteral("unlock")},
    });
    const AskpassCredentialResolver resolver(store, {}, QStringLiteral("  GIT.example:8443\n"));
    const Answer rightPort{
        Answer::SavedCredential{QStringLiteral("https|git.example:8443|ada"), QStringLiteral("right-port")}};
    EXPECT_EQ(resolver.automaticAnswer(git("Password for 'https://ada@git.example:8443': ")), rightPort);
    EXPECT_EQ(resolver.automaticAnswer(git("Password for 'https://ada@git.example': ")), std::nullopt);
    EXPECT_EQ(resolver.automaticAnswer(git("Username for 'https://other.example:8443': ")), std::nullopt);
    const Answer passphrase{Answer::SavedCredential{QStringLiteral("ssh-key|/k"), QStringLiteral("unlock")}};
    EXPECT_EQ(resolver.automaticAnswer(ssh("Enter passphrase for /k:")), passphrase);
}

TEST(GitCredentialAccountTest, KeysAndTheirUserPart)
{
    EXPECT_EQ(
        GitCredentialAccount::https(QStringLiteral("Git.Example"), QStringLiteral("Ada")), "https|git.example|Ada");
    EXPECT_EQ(GitCredentialAccount::sshPassword(QStringLiteral("BOX"), QStringLiteral("Jo")), "ssh-password|box|Jo");
    EXPECT_EQ(GitCredentialAccount::sshKey(QStringLiteral("/K")), "ssh-key|/K");
    struct Case {
        const char *account;
        std::optional<QString> user;
    };
    const Case cases[] = {
        {"https|h|ada", QStringLiteral("ada")},
        {"https|h|", QString()},
        {"https|h|a|b", QStringLiteral("a|b")},
        {"ssh-key|/k", std::nullopt},
        {"plain", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitCredentialAccount::username(QString::fromLatin1(c.account)), c.user) << c.account;

    EXPECT_EQ(GitCredentialAccount::account(git("Password for 'http://ada@example.com': ")), std::nullopt);
    EXPECT_EQ(GitCredentialAccount::account(git("Password for 'http://ada@LOCALHOST': ")), "https|localhost|ada");
    EXPECT_EQ(GitCredentialAccount::account(git("Password for 'https://example.com': ")), std::nullopt);
    EXPECT_EQ(GitCredentialAccount::account(git("Password for 'https://example.com': "), QStringLiteral("bo")),
              "https|example.com|bo");
    EXPECT_EQ(
        GitCredentialAccount::account(git("Username for 'https://example.com': "), QStringLiteral("bo")), std::nullopt);
}
