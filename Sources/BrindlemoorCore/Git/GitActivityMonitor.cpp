/*
 * Keeps a table of running git commands, filled by begin and emptied by end, with one mutex
 * guarding it. Each run has its own random token, so two fetches at once are two entries, and
 * ending one leaves the other, though the name lists show "fetch" once.
 */
#include "Git/GitActivityMonitor.h"

#include <algorithm>
#include <set>

namespace brindlemoor {

GitActivityMonitor &GitActivityMonitor::shared()
{
    static GitActivityMonitor monitor;
    return monitor;
}

const QSet<QString> &GitActivityMonitor::interruptionSafeSubcommands()
{
    static const QSet<QString> names{QStringLiteral("fetch"), QStringLiteral("commit-graph"),
                                     QStringLiteral("maintenance"), QStringLiteral("gc"),
                                     QStringLiteral("config"), QStringLiteral("ls-remote")};
    return names;
}

QString GitActivityMonitor::subcommandName(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Skips the value too, or "-C /repo fetch" would yield "/repo" instead of "fetch".
        if (argument == QLatin1String("-c") || argument == QLatin1String("-C")) {
            ++i; // its value
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        return argument;
    }
    // Reached when no plain word is left, as with "--version" alone.
    return QStringLiteral("git");
}

QUuid GitActivityMonitor::begin(const QStringList &arguments)
{
    const QUuid token = QUuid::createUuid();
    QString name = subcommandName(arguments);
    std::lock_guard lock(m_mutex);
    m_active.emplace(token, std::move(name));
    return token;
}

void GitActivityMonitor::end(const QUuid &token)
{
    std::lock_guard lock(m_mutex);
    // Erasing an unknown token does nothing, so a second end is harmless.
    m_active.erase(token);
}

QStringList GitActivityMonitor::activeCommandNames() const
{
    // The set drops duplicates and sorts the names, so the list does not depend on the random
    // token order.
    std::set<QString> names;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[token, name] : m_active)
            names.insert(name);
    }
    return QStringList(names.begin(), names.end());
}

QStringList GitActivityMonitor::activeUnsafeCommandNames() const
{
    QStringList names = activeCommandNames();
    // Filters a private copy, so the lock is no longer needed here.
    names.removeIf([](const QString &name) { return interruptionSafeSubcommands().contains(name); });
    return names;
}

bool GitActivityMonitor::hasActiveMutation() const
{
    std::lock_guard lock(m_mutex);
    // Counts every registered run, including those whose subcommand is safe to interrupt.
    return !m_active.empty();
}

} // namespace brindlemoor
