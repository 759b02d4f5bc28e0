// Preference changes: the one road by which settings change, and how a change reaches the
// appearance, the git runner, the automatic fetch, the history listing and the update checks.

#include "State/AppState.h"
#include "State/EnvironmentSecrets.h"
#include "State/History/HistoryState.h"
#include "Support/EngineCall.h"

#include "Git/GitEnvironment.h"
#include "Git/GitRunner.h"

#include <mutex>

namespace brindlemoor {

namespace {

// These are the settings configureRunner reads. One that starts to matter there has to be added
// here too, or changing it alone would leave the runner on its old configuration.
bool runnerEnvironmentDiffers(const AppPreferences &a, const AppPreferences &b)
{
    return a.gitBinaryPath != b.gitBinaryPath || a.sshAgent != b.sshAgent
        || a.customSSHAgentSocket != b.customSSHAgentSocket
        || a.customEnvironmentVariables != b.customEnvironmentVariables
        || a.requestLoginShellEnvironment != b.requestLoginShellEnvironment;
}

bool updateSettingsDiffer(const AppPreferences &a, const AppPreferences &b)
{
    return a.updateChannel != b.updateChannel || a.automaticallyCheckForUpdates != b.automaticallyCheckForUpdates
        || a.automaticallyDownloadUpdates != b.automaticallyDownloadUpdates
        || a.updateCheckInterval != b.updateCheckInterval || a.customUpdateFeedURL != b.customUpdateFeedURL;
}

} // namespace

// The edit works on a copy, so one that ends up equal to the current settings is neither saved nor
// announced. Otherwise the new value is assigned first, because the steps below read `preferences`
// themselves instead of being handed the change.
void AppState::updatePreferences(const std::function<void(AppPreferences &)> &edit)
{
    const AppPreferences old = preferences.get();
    AppPreferences updated = old;
    edit(updated);
    if (updated == old)
        return;

    preferences = updated;
    // The settings are saved without secret values. The values stay in `preferences` for this
    // session and go to the keyring through storeEnvironmentSecrets.
    m_preferencesPersistence.save(EnvironmentSecrets::withoutSecretValues(updated));
    if (updated.customEnvironmentVariables != old.customEnvironmentVariables)
        storeEnvironmentSecrets();

    if (updated.appearanceMode != old.appearanceMode)
        applyAppearancePreference();
    // Comes before the history reload, so an edit that changes both the runner's settings and the
    // commit limit starts the new listing on the updated runner.
    if (runnerEnvironmentDiffers(updated, old))
        applyRunnerEnvironmentPreferences();
    if (updated.autoFetchInterval != old.autoFetchInterval)
        restartAutoFetchTimer();
    // The views that show the date format, the font size or the key bindings follow `preferences`.
    if (updated.historyCommitLimit != old.historyCommitLimit && appMode == AppViewMode::repositoryWorkspace)
        history().reloadHistory(historySectionBranch());
    if (updated.mergeCommitDiffMode != old.mergeCommitDiffMode)
        history().reloadCommitFileDiff();
    if (updateSettingsDiffer(updated, old) && m_updateManager)
        m_updateManager->applyPreferences(updated);

    emit preferencesDidChange();
}

// Held by shared pointer, so a write still running on a worker keeps the mutex and the counter
// alive by itself. `written` is read and changed only under the mutex.
struct AppState::KeyringWrites {
    std::mutex mutex;
    quint64 written = 0; // the newest generation written
};

QString AppState::environmentSecretsService() const
{
    return m_setup.environmentSecretsService.value_or(EnvironmentSecrets::defaultService);
}

// Each call takes the next generation and a copy of the variables, then writes them off the
// calling thread. Tasks may reach the keyring in another order than they were started, and the
// generation settles which one counts.
void AppState::storeEnvironmentSecrets()
{
    if (!m_environmentKeyring)
        m_environmentKeyring = std::make_shared<KeyringWrites>();
    const quint64 generation = ++m_environmentKeyringGeneration;
    EngineCall::start(
        this,
        [writes = m_environmentKeyring, generation, service = environmentSecretsService(),
         variables = preferences->customEnvironmentVariables, before = m_setup.beforeEnvironmentKeyring](
            const CancellationToken &) {
            // Held until the store returns, so two of these writes never overlap. If generation 2
            // gets the lock first, `written` becomes 2, and generation 1 then finds 1 < 2 and
            // leaves the newer values alone.
            const std::lock_guard lock(writes->mutex);
            if (generation < writes->written)
                return;
            writes->written = generation;
            if (before)
                before();
            EnvironmentSecrets::store(service, variables);
        },
        [this, generation](const EngineOutcome<std::monostate> &outcome) {
            // A write that was skipped also ends without an error, so only the newest generation's
            // outcome may set the flag.
            if (generation == m_environmentKeyringGeneration)
                environmentSecretsForSessionOnly = !outcome.succeeded();
        });
}

void AppState::restoreEnvironmentSecrets()
{
    const QList<CustomEnvVar> stored = preferences->customEnvironmentVariables;
    const bool anySecret = std::any_of(stored.cbegin(), stored.cend(), EnvironmentSecrets::isSecret);
    // A value the file still holds from before the keyring kept them moves into the keyring.
    const bool inTheClear = std::any_of(stored.cbegin(), stored.cend(), [](const CustomEnvVar &variable) {
        return EnvironmentSecrets::isSecret(variable) && !variable.value.isEmpty();
    });
    // With no secret variable the keyring is not touched at all.
    if (!anySecret)
        return;
    EngineCall::start(
        this,
        [service = environmentSecretsService(), stored, inTheClear, before = m_setup.beforeEnvironmentKeyring](
            const CancellationToken &) {
            if (before)
                before();
            QHash<QUuid, QString> values = EnvironmentSecrets::read(service, stored);
            if (inTheClear) {
                QList<CustomEnvVar> whole = stored;
                // The keyring's value wins over the one from the file, which is used only where
                // the keyring returned none for that id.
                for (CustomEnvVar &variable : whole)
                    variable.value = values.value(variable.id, variable.value);
                EnvironmentSecrets::store(service, whole);
            }
            return values;
        },
        [this, inTheClear](const EngineOutcome<QHash<QUuid, QString>> &outcome) {
            // Returning here also leaves the settings file as it was, so values it still holds are
            // not stripped before the keyring has them.
            if (!outcome.value) {
                environmentSecretsForSessionOnly = true;
                return;
            }
            // Only what is still without a value: an edit made meanwhile stands.
            AppPreferences filled = preferences.get();
            for (CustomEnvVar &variable : filled.customEnvironmentVariables) {
                if (EnvironmentSecrets::isSecret(variable) && variable.value.isEmpty())
                    variable.value = outcome.value->value(variable.id);
            }
            if (filled != preferences.get()) {
                // Assigned directly, not through updatePreferences: values just read from the
                // keyring need no writing back, and only the runner has to learn of them.
                preferences = filled;
                applyRunnerEnvironmentPreferences();
            }
            if (inTheClear)
                m_preferencesPersistence.save(EnvironmentSecrets::withoutSecretValues(preferences.get()));
        });
}

void AppState::applyAppearancePreference()
{
    if (m_setup.applyAppearance)
        m_setup.applyAppearance(preferences->appearanceMode);
}

namespace {

// Login-shell variables go in first and custom ones after them, so the order of the two loops
// decides who wins. A custom entry with an empty name is skipped.
GitEnvironment userEnvironment(const AppPreferences &settings, const QMap<QString, QString> &loginShell)
{
    GitEnvironment environment;
    if (settings.requestLoginShellEnvironment) {
        for (auto it = loginShell.cbegin(); it != loginShell.cend(); ++it)
            environment[it.key()] = it.value();
    }
    // A custom variable replaces a login-shell one of the same name; a later entry an earlier one.
    for (const CustomEnvVar &variable : settings.customEnvironmentVariables) {
        if (!variable.key.isEmpty())
            environment[variable.key] = variable.value;
    }
    return environment;
}

} // namespace

GitEnvironment AppState::userEnvironmentVariables() const
{
    return userEnvironment(preferences.get(), loginShellEnvCache.get());
}

void AppState::configureRunner(GitRunner &runner, const AppPreferences &settings,
                               const QMap<QString, QString> &loginShell)
{
    // Stays empty for the system agent, so the runner is given no socket of ours in that case.
    std::optional<QString> socket;
    switch (settings.sshAgent) {
    case SSHAgentOption::onePassword:
    case SSHAgentOption::secretive:
    case SSHAgentOption::gpgAgent:
    case SSHAgentOption::keyring:
        socket = defaultSocketPath(settings.sshAgent);
        break;
    case SSHAgentOption::custom:
        socket = settings.customSSHAgentSocket; // the runner trims it
        break;
    case SSHAgentOption::system:
        break;
    }
    runner.updateRuntimeConfiguration(settings.gitBinaryPath, socket, userEnvironment(settings, loginShell));
}

// Reads the current `preferences` and the cached login-shell variables, so call it after assigning
// either, not before.
void AppState::applyRunnerEnvironmentPreferences()
{
    configureRunner(*m_runner, preferences.get(), loginShellEnvCache.get());
}

} // namespace brindlemoor
