#pragma once
// An sshd on 127.0.0.1 for tests, running as the current user with a host key and an authorized key
// of its own, so git over ssh can be driven end to end without touching the user's ssh setup.

#include "TemporaryDirectory.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace brindlemoor {
class Subprocess;
}

namespace brindlemoor::test {

class LoopbackSshd final {
public:
    // Throws std::runtime_error when sshd is missing or does not come up in time.
    LoopbackSshd();
    LoopbackSshd(const LoopbackSshd &) = delete;
    LoopbackSshd &operator=(const LoopbackSshd &) = delete;
    ~LoopbackSshd();

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] const QString &user() const { return m_user; }
    // A client key whose public half the server accepts; protected by `passphrase` when not empty.
    [[nodiscard]] QString makeClientKey(const QString &name, const QString &passphrase);
    // "ssh -F /dev/null …" with the given known-hosts file and key, for GIT_SSH_COMMAND.
    [[nodiscard]] QString sshCommand(const QString &knownHostsFile, const QString &identityFile) const;
    // "ssh://<user>@127.0.0.1:<port><path>"
    [[nodiscard]] QString url(const QString &absolutePath) const;

private:
    TemporaryDirectory m_folder;
    QString m_user;
    quint16 m_port = 0;
    std::unique_ptr<Subprocess> m_process;
};

// Runs a program to its end; throws std::runtime_error naming it when it fails.
void runTool(const QString &executable, const QStringList &arguments);

} // namespace brindlemoor::test
