/*
 * Decides whether a git or ssh prompt can be answered without asking the person, from saved
 * credentials first and hosting tokens second. User-name and password questions must first pass
 * the transport and host check; passphrase questions skip it and use the store alone. An empty
 * result means that there is no automatic answer.
 */
#include "Credentials/AskpassCredentialResolver.h"

#include "Credentials/GitCredentialAccount.h"
#include "Platform/WebOrigin.h"

namespace brindlemoor {

QString HubCredential::effectiveUsername() const
{
    return username.isEmpty() ? QStringLiteral("x-access-token") : username;
}

QString AskpassAutomaticAnswer::value() const
{
    return std::visit(
        [](const auto &payload) -> QString {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, SavedCredential> || std::is_same_v<Payload, HubToken>)
                return payload.value;
            else
                return payload.name;
        },
        answer);
}

AskpassCredentialResolver::AskpassCredentialResolver(const GitCredentialStoring &store,
                                                     QList<HubCredential> hubCredentials,
                                                     const std::optional<QString> &expectedHostWithPort)
    : m_store(store), m_hubCredentials(std::move(hubCredentials))
{
    // Trimmed and lowercased once here, since the transport check compares it with a lowercased
    // host and port.
    if (expectedHostWithPort)
        m_expectedHostWithPort = expectedHostWithPort->trimmed().toLower();
}

bool AskpassCredentialResolver::allowsAutomaticTransport(const CredentialPromptContext &context) const
{
    // An expected host that is unset or blank after trimming restricts nothing. Otherwise the port
    // counts too: an expected "example.org:8443" does not match a prompt for "example.org".
    if (m_expectedHostWithPort && !m_expectedHostWithPort->isEmpty()
        && *m_expectedHostWithPort != context.hostWithPort().toLower())
        return false;
    if (context.scheme == QLatin1String("ssh") || context.scheme == QLatin1String("https"))
        return true;
    // Other schemes, such as plain http, pass only for a loopback host.
    return isLoopbackHost(context.host);
}

std::optional<HubCredential> AskpassCredentialResolver::hubCredential(const QString &host,
                                                                      const std::optional<QString> &username) const
{
    const QString lowerHost = host.toLower();
    const bool wantsUser = username && !username->isEmpty();
    for (const HubCredential &candidate : m_hubCredentials) {
        // Only the requested host is lowercased, so a candidate must already hold its host in
        // lower case, in the same host and port form that the callers pass.
        if (candidate.host != lowerHost || candidate.token.isEmpty())
            continue;
        // The first match in list order wins. If the prompt names "alice", a candidate without a
        // user name or one for "alice" fits, while one for "bob" is passed over.
        if (!wantsUser || candidate.username.isEmpty() || candidate.effectiveUsername() == *username)
            return candidate;
    }
    return std::nullopt;
}

std::optional<AskpassAutomaticAnswer> AskpassCredentialResolver::automaticAnswer(const AskpassPrompt &prompt) const
{
    using Answer = AskpassAutomaticAnswer;
    if (const auto *question = std::get_if<AskpassPrompt::Username>(&prompt.value)) {
        const CredentialPromptContext &context = question->context;
        if (!allowsAutomaticTransport(context))
            return std::nullopt;
        QStringList names;
        for (const QString &key : m_store.accounts(GitCredentialAccount::httpsPrefix(context.hostWithPort()))) {
            if (const auto name = GitCredentialAccount::username(key))
                names.append(*name);
        }
        // One saved name is unambiguous. With two or more the choice is left open, and the hosting
        // credentials are not tried either.
        if (names.size() == 1)
            return Answer{Answer::SavedUsername{names.front()}};
        if (names.isEmpty()) {
            if (const auto hub = hubCredential(context.hostWithPort(), std::nullopt))
                return Answer{Answer::HubUsername{hub->effectiveUsername()}};
        }
        return std::nullopt;
    }
    if (const auto *question = std::get_if<AskpassPrompt::Password>(&prompt.value)) {
        const CredentialPromptContext &context = question->context;
        if (!allowsAutomaticTransport(context))
            return std::nullopt;
        if (const auto key = GitCredentialAccount::account(prompt)) {
            // An empty stored secret counts as none, so the lookup goes on to the hosting tokens.
            if (const auto secret = m_store.secret(*key); secret && !secret->isEmpty())
                return Answer{Answer::SavedCredential{*key, *secret}};
        }
        // An ssh login password is never answered with a hosting token.
        if (context.scheme != QLatin1String("ssh")) {
            if (const auto hub = hubCredential(context.hostWithPort(), context.username))
                return Answer{Answer::HubToken{hub->token}};
        }
        return std::nullopt;
    }
    if (const auto *question = std::get_if<AskpassPrompt::Passphrase>(&prompt.value)) {
        // Passphrases unlock local keys: neither the transport nor the expected host matters.
        const QString key = GitCredentialAccount::sshKey(question->keyPath);
        if (const auto secret = m_store.secret(key); secret && !secret->isEmpty())
            return Answer{Answer::SavedCredential{key, *secret}};
    }
    return std::nullopt;
}

} // namespace brindlemoor
