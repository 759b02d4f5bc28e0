/*
 * Turns one question from git or ssh into an exit status and, where there is an answer, a line of
 * output. run settles confirmations, refusals, host keys and free questions itself and passes the
 * rest to answerCredentialPrompt, which tries an automatic answer before it builds a dialog. An
 * automatic answer goes out only after its key has been written to the recent-answers file, so a
 * repeat of the same question within the window reaches the person. KeychainError is caught around
 * the keyring lookup, the listing and the saving, so a keyring failure leads to a dialog and not
 * to a failed run.
 */
#include "AskpassRunner.h"

#include "Credentials/GitCredentialAccount.h"
#include "Credentials/ServiceAccountAPI.h"
#include "Credentials/ServiceAccountsPersistence.h"
#include "Platform/WebOrigin.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace brindlemoor {

namespace {

const QString rejectedNotice = QStringLiteral(
    "The saved credential was just used and may have been rejected. Enter it again to replace it.");
const QString unguardedNotice = QStringLiteral(
    "The saved credential is not sent automatically: the private folder that keeps a rejected credential "
    "from being sent again and again could not be made.");

AskpassOutcome respond(const QString &text)
{
    return {0, text};
}

// No output together with status 1 tells the caller that there is no answer; respond with an empty
// text differs, as it leads to an empty line and status 0.
AskpassOutcome cancelled()
{
    return {1, std::nullopt};
}

// Plain http counts as insecure only when it leaves this machine, so http to a loopback host can
// still be offered suggestions and saving.
bool isInsecureContext(const CredentialPromptContext &context)
{
    return context.scheme == QLatin1String("http") && !isLoopbackHost(context.host);
}

// With both present they become two paragraphs, "a" and "b" giving "a", a blank line and "b"; with
// neither the result is empty, which optionalNotice turns into no notice at all.
QString joinedNotice(const std::optional<QString> &first, const std::optional<QString> &second)
{
    if (first && second)
        return *first + QStringLiteral("\n\n") + *second;
    return first.value_or(second.value_or(QString()));
}

std::optional<QString> optionalNotice(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Saves an entered secret; a failure is shown, and the secret is still used for this run.
void saveSecret(const QString &value, const QString &account, GitCredentialStoring &store, AskpassPresenter &presenter)
{
    // An empty answer is not stored, though the caller still returns it to git or ssh.
    if (value.isEmpty())
        return;
    try {
        store.save(value, account);
    } catch (const KeychainError &error) {
        presenter.showWarning(QStringLiteral("Could not save to the keyring"),
            error.description() + QStringLiteral("\n\nThe credential is still used for this operation."));
    }
}

} // namespace

AskpassInputs AskpassInputs::fromProcess(const QStringList &arguments)
{
    // now takes its default here, once, so the check and the record in answerCredentialPrompt use
    // the same instant.
    AskpassInputs inputs;
    inputs.arguments = arguments;
    if (qEnvironmentVariableIsSet("SSH_ASKPASS_PROMPT"))
        inputs.sshAskpassPrompt = qEnvironmentVariable("SSH_ASKPASS_PROMPT");
    if (qEnvironmentVariableIsSet("BRINDLEMOOR_EXPECTED_CREDENTIAL_HOST"))
        inputs.expectedHost = qEnvironmentVariable("BRINDLEMOOR_EXPECTED_CREDENTIAL_HOST");
    inputs.homeDirectory = QDir::homePath();
    inputs.recentAnswersFile = RecentAutomaticAnswers::defaultFilePath();
    return inputs;
}

// The key names what was sent, so that a retry can be recognised. A saved credential uses its
// keyring account. Otherwise a password for ann on example.com gives "hub|example.com|ann" and a
// user name for that host gives "username|example.com", so the password question that follows is
// not taken for a repeat. Whatever is left shares "other".
QString AskpassRunner::recentKey(const AskpassAutomaticAnswer &answer, const AskpassPrompt &prompt)
{
    if (const auto *saved = std::get_if<AskpassAutomaticAnswer::SavedCredential>(&answer.answer))
        return saved->account;
    if (const auto *password = std::get_if<AskpassPrompt::Password>(&prompt.value))
        return QStringLiteral("hub|") + password->context.hostWithPort() + u'|'
            + password->context.username.value_or(QString());
    if (const auto *username = std::get_if<AskpassPrompt::Username>(&prompt.value))
        return RecentAutomaticAnswers::usernameKey(username->context.hostWithPort());
    return QStringLiteral("other");
}

QList<HubCredential> AskpassRunner::hubCredentials(const AskpassPrompt &prompt, AskpassMode mode)
{
    const CredentialPromptContext *context = prompt.credentialContext();
    if (mode != AskpassMode::git || !context)
        return {};
    // https passes for any host, other schemes only for a loopback host, so no token is collected
    // for plain http across a network or for the ssh password of a remote host.
    if (context->scheme != QLatin1String("https") && !isLoopbackHost(context->host))
        return {};
    const QString host = context->hostWithPort().toLower();
    QList<HubCredential> credentials;
    if (const auto token = KeychainHelper::readToken(context->hostWithPort()); token && !token->isEmpty())
        credentials.append(HubCredential(host, context->username.value_or(QString()), *token));
    // The helper reads the application's own defaults domain, the one file both programs share.
    for (const ServiceAccount &account : ServiceAccountsPersistence().load()) {
        if (ServiceAccountAPI::normalizedEndpoint(account).host.toLower() != host)
            continue;
        if (const auto token = KeychainHelper::readToken(account.keychainKey()); token && !token->isEmpty())
            credentials.append(HubCredential(host, account.username, *token));
    }
    return credentials;
}

AskpassOutcome AskpassRunner::run(AskpassMode mode, const AskpassInputs &inputs, AskpassPresenter &presenter,
                                  GitCredentialStoring &store)
{
    QString prompt = inputs.arguments.join(u' ');
    // A confirmation is answered by the exit status alone, 0 for yes and 1 for no. It comes before
    // the parsing because its text is not a question to classify.
    if (mode == AskpassMode::ssh && inputs.sshAskpassPrompt == QLatin1String("confirm"))
        return {presenter.confirm(prompt) ? 0 : 1, std::nullopt};
    if (prompt.isEmpty())
        prompt = QStringLiteral("Enter Git credential or passphrase:");
    // A URL with a line break can make one question read as another; it is refused, not asked.
    if (AskpassPromptParser::holdsUnsafeURL(prompt))
        return cancelled();

    // The git-mode reading knows no host-key question; one that reaches the git helper is refused
    // rather than offered as a free question whose answer would trust the key.
    if (mode == AskpassMode::git
        && std::holds_alternative<AskpassPrompt::HostKeyVerification>(
            AskpassPromptParser::parse(prompt, AskpassMode::ssh).value))
        return cancelled();
    const AskpassPrompt parsed = AskpassPromptParser::parse(prompt, mode);
    if (const auto *hostKey = std::get_if<AskpassPrompt::HostKeyVerification>(&parsed.value)) {
        // Refusing a key is still an answer: "no" is printed with status 0, unlike a cancelled
        // dialog.
        return respond(presenter.trustHostKey(hostKey->prompt, prompt) ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    if (const auto *free = std::get_if<AskpassPrompt::Unknown>(&parsed.value)) {
        AskpassValueRequest request;
        if (mode == AskpassMode::ssh && free->text.trimmed().startsWith(u'(')) {
            request.title = QStringLiteral("Brindlemoor \u2014 Remote SSH Server Prompt");
            request.notice = QStringLiteral("The remote SSH server sent this interactive prompt. Never enter unrelated "
                                            "credentials (such as GitHub/GitLab tokens).");
        } else {
            request.title = QStringLiteral("Brindlemoor \u2014 Git Authentication");
        }
        request.message = free->text;
        request.secure = parsed.expectsSecret();
        const std::optional<AskpassAnswer> answer = presenter.askValue(request);
        return answer ? respond(answer->value) : cancelled();
    }
    return answerCredentialPrompt(parsed, mode, inputs, presenter, store);
}

AskpassOutcome AskpassRunner::answerCredentialPrompt(const AskpassPrompt &prompt, AskpassMode mode,
                                                     const AskpassInputs &inputs, AskpassPresenter &presenter,
                                                     GitCredentialStoring &store)
{
    const RecentAutomaticAnswers recent(inputs.recentAnswersFile);
    std::optional<QString> notice;
    // A keyring that cannot be reached is said so in the dialog, and nothing is offered for saving.
    std::optional<QString> keyringProblem;
    try {
        // hubCredentials runs inside the try as well, so a KeychainError from it or from the
        // resolver becomes keyringProblem and the dialog is still shown.
        const AskpassCredentialResolver resolver(store, hubCredentials(prompt, mode), inputs.expectedHost);
        if (const std::optional<AskpassAutomaticAnswer> answer = resolver.automaticAnswer(prompt)) {
            // Without the note of this answer, a rejected secret would be sent again at every retry.
            const QString key = recentKey(*answer, prompt);
            // The order matters: the check must come before record, which would otherwise make
            // this very answer look like a repeat, and record must succeed before respond. In the
            // other two cases the secret is not sent and notice tells the person why they are
            // being asked.
            if (recent.wasJustAnswered(key, inputs.now))
                notice = rejectedNotice;
            else if (recent.record(key, inputs.now))
                return respond(answer->value());
            else
                notice = unguardedNotice;
        }
    } catch (const KeychainError &error) {
        keyringProblem = QStringLiteral("The keyring could not be reached, so saved credentials cannot be used: ")
            + error.description();
    }

    // Listing is a convenience only: a failure here costs the suggestions or the wording of the
    // save box, but does not stop the question.
    const auto listedAccounts = [&](const QString &prefix) -> QStringList {
        if (keyringProblem)
            return {};
        try {
            return store.accounts(prefix);
        } catch (const KeychainError &) {
            return {};
        }
    };

    AskpassValueRequest request;
    std::optional<QString> saveKey;
    if (const auto *username = std::get_if<AskpassPrompt::Username>(&prompt.value)) {
        const CredentialPromptContext &context = username->context;
        request.title = QStringLiteral("Sign in to ") + context.hostWithPort();
        request.message = QStringLiteral("Git needs your user name for ") + context.url + u'.';
        if (isInsecureContext(context)) {
            // This replaces any notice set above; the keyring problem is kept apart and is still
            // joined on below.
            notice = QStringLiteral("Warning: ") + context.url
                + QStringLiteral(
                    " uses unencrypted http://. Saved credentials are not sent automatically over plaintext HTTP.");
        } else {
            for (const QString &key : listedAccounts(GitCredentialAccount::httpsPrefix(context.hostWithPort()))) {
                if (const auto name = GitCredentialAccount::username(key))
                    request.suggestions.append(*name);
            }
        }
    } else if (const auto *password = std::get_if<AskpassPrompt::Password>(&prompt.value)) {
        const CredentialPromptContext &context = password->context;
        request.title = QStringLiteral("Sign in to ") + context.hostWithPort();
        const QString userPart = context.username ? *context.username + QStringLiteral(" at ") : QString();
        request.message = context.scheme == QLatin1String("ssh")
            ? QStringLiteral("Enter the SSH password for ") + userPart + context.hostWithPort() + u'.'
            : QStringLiteral("Enter the password or personal access token for ") + userPart + context.url + u'.';
        request.secure = true;
        // On this path saveKey stays empty, so a password for plain http cannot reach saveSecret
        // whatever the presenter returns.
        if (isInsecureContext(context)) {
            notice = QStringLiteral("Warning: ") + context.url
                + QStringLiteral(" uses unencrypted http://. Anyone on the network could read your password. Saved "
                                 "credentials will not be used or stored for plaintext HTTP.");
        } else if (const auto key = GitCredentialAccount::account(prompt); key && !keyringProblem) {
            saveKey = key;
            // The list is taken by prefix, so it may hold longer accounts that merely begin with
            // this key; contains asks for the exact one before the box speaks of replacing.
            request.saveOption = listedAccounts(*key).contains(*key)
                ? QStringLiteral("Replace the password saved in the keyring")
                : QStringLiteral("Save in the keyring");
        }
    } else if (const auto *passphrase = std::get_if<AskpassPrompt::Passphrase>(&prompt.value)) {
        const QString key = GitCredentialAccount::sshKey(passphrase->keyPath);
        QString path = passphrase->keyPath;
        if (!inputs.homeDirectory.isEmpty())
            path.replace(inputs.homeDirectory, QStringLiteral("~"));
        request.title = QStringLiteral("Unlock SSH Key");
        request.message = QStringLiteral("Enter the passphrase for ") + path + u'.';
        request.secure = true;
        if (!keyringProblem) {
            saveKey = key;
            request.saveOption = listedAccounts(key).contains(key)
                ? QStringLiteral("Replace the passphrase saved in the keyring")
                : QStringLiteral("Save in the keyring");
        }
    }
    request.notice = optionalNotice(joinedNotice(notice, keyringProblem));

    const std::optional<AskpassAnswer> answer = presenter.askValue(request);
    if (!answer)
        return cancelled();
    // Both parts are needed: save says the box was ticked, saveKey that this question has an
    // account to save under. A user-name question never sets saveKey.
    if (answer->save && saveKey)
        saveSecret(answer->value, *saveKey, store, presenter);
    return respond(answer->value);
}

int AskpassRunner::runProgram(AskpassMode mode, const QStringList &arguments, AskpassPresenter &presenter)
{
    KeychainGitCredentialStore store;
    const AskpassOutcome outcome = run(mode, AskpassInputs::fromProcess(arguments), presenter, store);
    if (outcome.output) {
        // An outcome with an empty string prints just the line feed; one without output, such as a
        // confirmation, prints nothing and speaks only through the status.
        const QByteArray line = outcome.output->toUtf8() + '\n';
        // A failed write changes nothing: git reads no answer either way.
        (void)!::write(STDOUT_FILENO, line.constData(), static_cast<size_t>(line.size()));
    }
    return outcome.exitStatus;
}

} // namespace brindlemoor
