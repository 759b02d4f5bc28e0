#pragma once
// The process-wide table of git runs that may change a repository and are running now; the quit
// check asks it which commands would be interrupted.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <mutex>

namespace brindlemoor {

class GitActivityMonitor final {
public:
    GitActivityMonitor() = default;
    GitActivityMonitor(const GitActivityMonitor &) = delete;
    GitActivityMonitor &operator=(const GitActivityMonitor &) = delete;

    static GitActivityMonitor &shared();
    static const QSet<QString> &interruptionSafeSubcommands();
    [[nodiscard]] static QString subcommandName(const QStringList &arguments);

    [[nodiscard]] QUuid begin(const QStringList &arguments);
    void end(const QUuid &token);

    [[nodiscard]] QStringList activeCommandNames() const;
    [[nodiscard]] QStringList activeUnsafeCommandNames() const;
    [[nodiscard]] bool hasActiveMutation() const;

private:
    mutable std::mutex m_mutex;
    std::map<QUuid, QString> m_active;
};

// Registers one run for as long as it lives.
class GitActivityRegistration final {
public:
    GitActivityRegistration(GitActivityMonitor &monitor, const QStringList &arguments)
        : m_monitor(monitor), m_token(monitor.begin(arguments))
    {
    }
    GitActivityRegistration(const GitActivityRegistration &) = delete;
    GitActivityRegistration &operator=(const GitActivityRegistration &) = delete;
    ~GitActivityRegistration() { m_monitor.end(m_token); }

private:
    GitActivityMonitor &m_monitor;
    QUuid m_token;
};

} // namespace brindlemoor
