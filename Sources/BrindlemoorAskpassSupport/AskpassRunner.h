#pragma once
// One run of the credential helper: classify the question git or ssh asked, answer it from the
// keyring or a hosting token when that is safe and was not just tried, otherwise ask the person,
// and say what to print and which status to end with.

#include "AskpassPresenter.h"
#include "RecentAutomaticAnswers.h"

#include "Credentials/AskpassCredentialResolver.h"
#include "Credentials/AskpassPrompt.h"
#include "Credentials/KeychainHelper.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct AskpassInputs {
    QStringList arguments; // without the program name
    std::optional<QString> sshAskpassPrompt; // SSH_ASKPASS_PROMPT
    std::optional<QString> expectedHost; // BRINDLEMOOR_EXPECTED_CREDENTIAL_HOST
    QString homeDirectory;
    QString recentAnswersFile; // empty: no private folder, so nothing is answered automatically
    QDateTime now = QDateTime::currentDateTimeUtc();

    // From this process's arguments and environment.
    [[nodiscard]] static AskpassInputs fromProcess(const QStringList &arguments);
};

struct AskpassOutcome {
    int exitStatus = 1;
    std::optional<QString> output; // printed with a line feed
    bool operator==(const AskpassOutcome &) const = default;
};

class AskpassRunner final {
public:
    AskpassRunner() = delete;

    static inline const QString appBundleIdentifier = QStringLiteral("de.copperwillow.brindlemoor");
    static inline const QString expectedHostEnvKey = QStringLiteral("BRINDLEMOOR_EXPECTED_CREDENTIAL_HOST");

    [[nodiscard]] static AskpassOutcome run(AskpassMode mode, const AskpassInputs &inputs, AskpassPresenter &presenter,
                                            GitCredentialStoring &store);
    // The hosting tokens offered for a git user-name or password question over https or to this
    // machine: the host's own token first, then those of the service accounts on that host.
    [[nodiscard]] static QList<HubCredential> hubCredentials(const AskpassPrompt &prompt, AskpassMode mode);
    [[nodiscard]] static QString recentKey(const AskpassAutomaticAnswer &answer, const AskpassPrompt &prompt);

    // The helper program: runs on this process's arguments and environment, prints, and returns the
    // exit status.
    [[nodiscard]] static int runProgram(AskpassMode mode, const QStringList &arguments, AskpassPresenter &presenter);

private:
    [[nodiscard]] static AskpassOutcome answerCredentialPrompt(const AskpassPrompt &prompt, AskpassMode mode,
                                                               const AskpassInputs &inputs, AskpassPresenter &presenter,
                                                               GitCredentialStoring &store);
};

} // namespace brindlemoor
