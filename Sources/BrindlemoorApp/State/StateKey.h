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
    folders,
    bookmarks,
    selectedFolderFilterId,
    repoSummaries,
    repoSearchQuery,
    pullRequests,
    transcriptEntries,
    isTranscriptVisible,
    statusMessage,
    lastError,
    gitVersionString,
    activeActivities,
    transientStatusMessage,
    indexedLocalRepositories,
    indexedDirectoryCount,
    isIndexingLocalRepos,
    serviceAccounts,
    selectedServiceAccountId,
    serviceReposByAccount,
    serviceSSHKeysByAccount,
    serviceErrorsByAccount,
    loadingServiceAccountIds,
    serviceRepoSearchQuery,
    autoFetchTask,
    indexerTask,
    loginShellEnvCache,
    transcriptTask,
    preferences,
};

[[nodiscard]] constexpr int key(StateKey stateKey)
{
    return static_cast<int>(stateKey);
}

} // namespace brindlemoor
