#pragma once
// Decides whether a credential question can be answered without asking: from a secret saved in the
// keyring or from a hosting token, and only where the transport keeps it private and the host is
// the expected one.

#include "Credentials/AskpassPrompt.h"
#include "Credentials/KeychainHelper.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace brindlemoor {

struct HubCredential {
    HubCredential(const QString &forHost, QString user, QString accessToken)
        : host(forHost.toLower()), username(std::move(user)), token(std::move(accessToken))
    {
    }
    QString host; // host or host:port, lower case
    QString username; // may be empty
    QString token;

    // The user name git is given with a token that names none.
    [[nodiscard]] QString effectiveUsername() const;
    bool operator==(const HubCredential &) const = default;
};

struct AskpassAutomaticAnswer {
    struct SavedCredential {
        QString account;
        QString value;
        bool operator==(const SavedCredential &) const = default;
    };
    struct HubToken {
        QString value;
        bool operator==(const HubToken &) const = default;
    };
    struct SavedUsername {
        QString name;
        bool operator==(const SavedUsername &) const = default;
    };
    struct HubUsername {
        QString name;
        bool operator==(const HubUsername &) const = default;
    };
    std::variant<SavedCredential, HubToken, SavedUsername, HubUsername> answer;

    // The text to print.
    [[nodiscard]] QString value() const;
    bool operator==(const AskpassAutomaticAnswer &) const = default;
};

class AskpassCredentialResolver final {
public:
    // The expected host, when given, is trimmed and lower-cased.
    AskpassCredentialResolver(const GitCredentialStoring &store, QList<HubCredential> hubCredentials,
                              const std::optional<QString> &expectedHostWithPort);

    // None: the user is asked. Throws KeychainError when the store cannot be reached, so the helper
    // can tell the user rather than act as if nothing were saved.
    [[nodiscard]] std::optional<AskpassAutomaticAnswer> automaticAnswer(const AskpassPrompt &prompt) const;
    [[nodiscard]] std::optional<HubCredential> hubCredential(
        const QString &host, const std::optional<QString> &username) const;

private:
    [[nodiscard]] bool allowsAutomaticTransport(const CredentialPromptContext &context) const;

    const GitCredentialStoring &m_store;
    QList<HubCredential> m_hubCredentials;
    std::optional<QString> m_expectedHostWithPort;
};

} // namespace brindlemoor
