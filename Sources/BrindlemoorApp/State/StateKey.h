#pragma once
// The keys of the window facade's own tracked properties, in declaration order: what
// AppState::changed(key) carries and what a view's StateObserver subscribes to. The topics have
// key enumerations of their own.

namespace brindlemoor {

enum class StateKey : int {
    storeRecoveryIssue,
    appMode,
    activeSection,
    navBackStack,
    navForwardStack,
    transcriptEntries,
    isTranscriptVisible,
    statusMessage,
    lastError,
    gitVersionString,
    activeActivities,
    transientStatusMessage,
    autoFetchTask,
    loginShellEnvCache,
    environmentSecretsForSessionOnly,
    transcriptTask,
    preferences,
};

[[nodiscard]] constexpr int key(StateKey stateKey)
{
    return static_cast<int>(stateKey);
}

} // namespace brindlemoor
