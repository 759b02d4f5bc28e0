#pragma once
// The keys under which git and ssh secrets are saved in the git-credentials service of the keyring:
// "https|host|user", "ssh-password|host|user" and "ssh-key|path".

#include "Credentials/AskpassPrompt.h"

#include <QString>

#include <optional>

namespace brindlemoor {

class GitCredentialAccount final {
public:
    GitCredentialAccount() = delete;

    [[nodiscard]] static QString https(const QString &host, const QString &username);
    [[nodiscard]] static QString httpsPrefix(const QString &host);
    [[nodiscard]] static QString sshPassword(const QString &host, const QString &username);
    [[nodiscard]] static QString sshKey(const QString &path);
    // The third of at most three "|"-separated pieces (it may hold further bars); none for fewer.
    [[nodiscard]] static std::optional<QString> username(const QString &account);
    // The key that saves the secret answering the prompt; none where nothing may be saved.
    [[nodiscard]] static std::optional<QString> account(const AskpassPrompt &prompt,
                                                        const std::optional<QString> &username = std::nullopt);
};

} // namespace brindlemoor
