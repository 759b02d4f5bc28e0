/*
 * Builds the keyring keys for git and ssh secrets and reads the user name back out of one. account
 * chooses the form from the kind of prompt and, for passwords, the scheme. Hosts are lower-cased,
 * while user names and paths keep their case.
 */
#include "Credentials/GitCredentialAccount.h"

#include "Platform/WebOrigin.h"

namespace brindlemoor {

QString GitCredentialAccount::https(const QString &host, const QString &username)
{
    return httpsPrefix(host) + username;
}

QString GitCredentialAccount::httpsPrefix(const QString &host)
{
    // The closing bar ends the host, so the prefix for example.com does not match keys of
    // example.com.au.
    return QStringLiteral("https|") + host.toLower() + u'|';
}

QString GitCredentialAccount::sshPassword(const QString &host, const QString &username)
{
    return QStringLiteral("ssh-password|") + host.toLower() + u'|' + username;
}

QString GitCredentialAccount::sshKey(const QString &path)
{
    return QStringLiteral("ssh-key|") + path;
}

std::optional<QString> GitCredentialAccount::username(const QString &account)
{
    const qsizetype first = account.indexOf(u'|');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = account.indexOf(u'|', first + 1);
    if (second < 0)
        return std::nullopt;
    return account.mid(second + 1);
}

std::optional<QString> GitCredentialAccount::account(
    const AskpassPrompt &prompt, const std::optional<QString> &username)
{
    if (const auto *passphrase = std::get_if<AskpassPrompt::Passphrase>(&prompt.value))
        return sshKey(passphrase->keyPath);
    const auto *password = std::get_if<AskpassPrompt::Password>(&prompt.value);
    if (!password)
        return std::nullopt;
    const CredentialPromptContext &context = password->context;
    // A user name passed in wins over the prompt's, even when empty, which then yields no key.
    const QString user = username.value_or(context.username.value_or(QString()));
    if (user.isEmpty())
        return std::nullopt;
    if (context.scheme == QLatin1String("ssh"))
        return sshPassword(context.hostWithPort(), user);
    // Plain http to a loopback host shares the https form; to other hosts it gets no key.
    if (context.scheme == QLatin1String("https") || isLoopbackHost(context.host))
        return https(context.hostWithPort(), user);
    return std::nullopt;
}

} // namespace brindlemoor
