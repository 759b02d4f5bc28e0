// Preference changes: the one road by which settings change, and how a change reaches the
// appearance, the git runner, the automatic fetch, the views, the key bindings and the update checks.

#include "State/AppState.h"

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
    const bool limitChanged = updated.historyCommitLimit != old.historyCommitLimit;
    if ((limitChanged || updated.commitDateFormat != old.commitDateFormat)
        && appMode == AppViewMode::repositoryWorkspace) {
        if (limitChanged)
            reloadHistory(historySectionBranch());
        else
            fire(onHistoryDidChange);
    }
    if (updated.mergeCommitDiffMode != old.mergeCommitDiffMode)
        reloadCommitFileDiff();
    if (updated.workingCopyFontSize != old.workingCopyFontSize
        || updated.workingCopyTruncation != old.workingCopyTruncation)
        fire(onWorkingCopyDidChange);
    if (updated.keybindings != old.keybindings)
        fire(onKeybindingsDidChange);
    if (updateSettingsDiffer(updated, old) && m_updateManager)
        m_updateManager->applyPreferences(updated);

    fire(onPreferencesDidChange);
    emit preferencesDidChange();
}

void AppState::applyAppearancePreference()
{
    if (m_setup.applyAppearance)
        m_setup.applyAppearance(preferences->appearanceMode);
}

void AppState::applyRunnerEnvironmentPreferences()
{
    const AppPreferences &settings = preferences.get();
    GitEnvironment environment;
    if (settings.requestLoginShellEnvironment) {
        for (auto it = loginShellEnvCache->cbegin(); it != loginShellEnvCache->cend(); ++it)
            environment[it.key()] = it.value();
    }
    // A custom variable replaces a login-shell one of the same name; a later entry an earlier one.
    for (const CustomEnvVar &variable : settings.customEnvironmentVariables) {
        if (!variable.key.isEmpty())
            environment[variable.key] = variable.value;
    }
    std::optional<QString> socket;
    switch (settings.sshAgent) {
    case SSHAgentOption::onePassword:
    case SSHAgentOption::secretive:
        socket = defaultSocketPath(settings.sshAgent);
        break;
    case SSHAgentOption::custom:
        socket = settings.customSSHAgentSocket; // the runner trims it
        break;
    case SSHAgentOption::system:
        break;
    }
    m_runner->updateRuntimeConfiguration(settings.gitBinaryPath, socket, environment);
}

} // namespace brindlemoor
