/*
 * Answers start-up questions from stored results, or queues the caller and lets the first request
 * for an answer start one background call. When that call ends, its result is stored first and the
 * queue is then emptied and told. Git checks are queued per executable path, so two different
 * executables are checked independently. The disk index is only stored and handed back here.
 */
#include "State/StartupFindings.h"

#include "Git/GitRunner.h"
#include "Git/GitVersionCheck.h"
#include "Support/EngineCall.h"
#include "System/SystemEnvironmentHelper.h"

namespace brindlemoor {

namespace {

constexpr int minimumGitMajor = 2;
constexpr int minimumGitMinor = 44;

} // namespace

StartupFindings::StartupFindings(QObject *parent) : QObject(parent) {}

template <class Value>
void StartupFindings::notify(QList<Waiter<Value>> waiters, const Value &value)
{
    // The list is a by-value copy detached from the members, so a callback may make new requests
    // without disturbing this loop.
    for (const Waiter<Value> &waiter : waiters) {
        if (waiter.requester)
            waiter.done(value);
    }
}

void StartupFindings::loginShellEnvironment(QObject *requester, std::function<void(const Environment &)> done)
{
    if (m_loginShell) {
        // A known answer arrives before this call returns, so callers must be ready for that.
        done(*m_loginShell);
        return;
    }
    m_loginShellWaiters.append({requester, std::move(done)});
    if (m_loginShellReading)
        return;
    m_loginShellReading = true;
    // The lookup belongs to this object, not to the window that asked first, so a window that closes
    // meanwhile does not leave the others waiting.
    EngineCall::start(
        this, [](const CancellationToken &) { return SystemEnvironmentHelper::readLoginShellEnvironment(); },
        [this](EngineOutcome<QList<EnvironmentPair>> outcome) {
            // Stays empty when the read gave no value; that empty result is kept too, so the shell
            // is not read again.
            Environment environment;
            if (outcome.value) {
                for (const EnvironmentPair &pair : *outcome.value)
                    environment.insert(pair.key, pair.value);
            }
            m_loginShell = environment;
            m_loginShellReading = false;
            notify(std::exchange(m_loginShellWaiters, {}), environment);
        });
}

void StartupFindings::gitVersion(QObject *requester, const std::shared_ptr<const GitRunner> &runner,
                                 std::function<void(const std::optional<QString> &)> done)
{
    const QString executable = runner->gitExecutableURL();
    if (const auto known = m_gitVersions.constFind(executable); known != m_gitVersions.cend()) {
        done(*known);
        return;
    }
    // Must be read before the next line, whose operator[] creates the entry.
    const bool checking = m_gitVersionWaiters.contains(executable);
    m_gitVersionWaiters[executable].append({requester, std::move(done)});
    if (checking)
        return;
    EngineCall::start(
        this,
        [runner](const CancellationToken &token) {
            return validateGitVersion(*runner, minimumGitMajor, minimumGitMinor, token);
        },
        [this, executable](EngineOutcome<QString> outcome) {
            if (outcome.value)
                m_gitVersions.insert(executable, *outcome.value);
            // Taking the entry out lets a request after a failure start a new check.
            notify(m_gitVersionWaiters.take(executable), std::optional<QString>(outcome.value));
        });
}

std::optional<LocalRepositoryIndex> StartupFindings::diskIndex(const QStringList &ignorePaths) const
{
    // Order counts: an index stored for (a, b) is not returned for (b, a).
    if (m_diskIndex && m_diskIndex->first == ignorePaths)
        return m_diskIndex->second;
    return std::nullopt;
}

void StartupFindings::rememberDiskIndex(const QStringList &ignorePaths, const LocalRepositoryIndex &index)
{
    m_diskIndex.emplace(ignorePaths, index);
}

} // namespace brindlemoor
