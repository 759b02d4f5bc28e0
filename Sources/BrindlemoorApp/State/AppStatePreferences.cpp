// Preference changes: the one road by which settings change, and how a change reaches the
// appearance, the git runner, the automatic fetch, the history listing and the update checks.

#include "State/AppState.h"
#include "State/History/HistoryState.h"

#include "Git/GitEnvironment.h"
#include "Git/GitRunner.h"

namespace brindlemoor {

namespace {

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

void AppState::updatePreferences(const std::function<void(AppPreferences &)> &edit)
{
    const AppPreferences old = preferences.get();
    AppPreferences updated = old;
    edit(updated);
    if (updated == old)
        return;

    preferences = updated;
    m_preferencesPersistence.save(updated);

    if (updated.appearanceMode != old.appearanceMode)
        applyAppearancePreference();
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

void AppState::applyAppearancePreference()
{
    if (m_setup.applyAppearance)
        m_setup.applyAppearance(preferences->appearanceMode);
}

namespace {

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

void AppState::applyRunnerEnvironmentPreferences()
{
    configureRunner(*m_runner, preferences.get(), loginShellEnvCache.get());
}

} // namespace brindlemoor
