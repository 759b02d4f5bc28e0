#pragma once
// The one way to the secrets of git, ssh and the hosting services in the keyring: generic passwords
// under two services, read and written through the platform keyring layer. A keyring that cannot be
// reached is an error, never an empty answer.

#include "Concurrency/EngineError.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class KeychainError final : public EngineError {
public:
    enum class Kind { operationFailed };
    explicit KeychainError(const QString &message)
        : EngineError(QStringLiteral("Keyring error: ") + message), m_message(message)
    {
    }
    [[nodiscard]] Kind kind() const noexcept { return Kind::operationFailed; }
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

class KeychainHelper final {
public:
    KeychainHelper() = delete;

    static inline const QString hostingTokenService = QStringLiteral("de.brindlemoor.hosting-tokens");

    // Absent when there is no such item; throws KeychainError when the keyring cannot be asked.
    // Bytes that are not UTF-8 read with replacement characters.
    [[nodiscard]] static std::optional<QString> readGenericPassword(const QString &service, const QString &account);
    // An empty value deletes the item; deleting a missing one succeeds. Throws KeychainError.
    static void saveGenericPassword(const QString &value, const QString &service, const QString &account);
    // Sorted ascending. Throws KeychainError.
    [[nodiscard]] static QStringList genericPasswordAccounts(const QString &service);

    // Under a host key ("host" or "host:port") or a service account's key.
    static void saveToken(const QString &token, const QString &host);
    [[nodiscard]] static std::optional<QString> readToken(const QString &host);
};

// Where the credential helper finds saved git and ssh secrets; tests may use another store.
class GitCredentialStoring {
public:
    virtual ~GitCredentialStoring() = default;
    // These throw KeychainError when the store cannot be reached.
    [[nodiscard]] virtual std::optional<QString> secret(const QString &account) const = 0;
    virtual void save(const QString &value, const QString &account) = 0;
    virtual void remove(const QString &account) = 0;
    // The stored keys that begin with the prefix (case-sensitive), ascending.
    [[nodiscard]] virtual QStringList accounts(const QString &prefix) const = 0;
};

class KeychainGitCredentialStore final : public GitCredentialStoring {
public:
    static inline const QString service = QStringLiteral("de.copperwillow.brindlemoor.git-credentials");

    [[nodiscard]] std::optional<QString> secret(const QString &account) const override;
    void save(const QString &value, const QString &account) override;
    void remove(const QString &account) override;
    [[nodiscard]] QStringList accounts(const QString &prefix) const override;
};

} // namespace brindlemoor
