# The window state object (its facade and its topic files, and the topic states of the open
# repository's session, history, reflog, working copy, operations, ref comparison, submodules, hooks
# and pull requests, the home, the service accounts and the outside tools with the AI message), the
# types declared with it, the view settings kept in the user defaults, what start-up learns for later
# windows, the commit composer's state and message rules, the safety questions before risky writes,
# the trust review before a repository opens, the table of repositories the windows show, the
# line-discard command, and the bodies of the window's repository commands.
target_sources(BrindlemoorAppState PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppState.h
  ${CMAKE_CURRENT_LIST_DIR}/AppStateActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateActivities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateAutoFetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateConstruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateNavigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStatePreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateSections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateSetup.h
  ${CMAKE_CURRENT_LIST_DIR}/AppStateTranscript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitActions.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerMessage.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerState.h
  ${CMAKE_CURRENT_LIST_DIR}/ParentBranchSyncActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParentBranchSyncActions.h
  ${CMAKE_CURRENT_LIST_DIR}/RefActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefActions.h
  ${CMAKE_CURRENT_LIST_DIR}/SafetyConfirmations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafetyConfirmations.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceActions.h
  ${CMAKE_CURRENT_LIST_DIR}/StartupFindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupFindings.h
  ${CMAKE_CURRENT_LIST_DIR}/StateKey.h
  ${CMAKE_CURRENT_LIST_DIR}/StoredViewSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredViewSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActions.h
  ${CMAKE_CURRENT_LIST_DIR}/Accounts/AccountsState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Accounts/AccountsState.h
  ${CMAKE_CURRENT_LIST_DIR}/Compare/CompareRefCandidate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compare/CompareRefCandidate.h
  ${CMAKE_CURRENT_LIST_DIR}/Compare/CompareState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compare/CompareState.h
  ${CMAKE_CURRENT_LIST_DIR}/History/HistoryState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History/HistoryState.h
  ${CMAKE_CURRENT_LIST_DIR}/History/ListedCommits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History/ListedCommits.h
  ${CMAKE_CURRENT_LIST_DIR}/Home/HomeAdding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Home/HomeState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Home/HomeState.h
  ${CMAKE_CURRENT_LIST_DIR}/Home/RepositoryFolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Home/RepositoryFolders.h
  ${CMAKE_CURRENT_LIST_DIR}/Hooks/HooksState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hooks/HooksState.h
  ${CMAKE_CURRENT_LIST_DIR}/Integrations/IntegrationsOutsideTools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Integrations/IntegrationsState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Integrations/IntegrationsState.h
  ${CMAKE_CURRENT_LIST_DIR}/Onboarding/OnboardingModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Onboarding/OnboardingModel.h
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsConflicts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsRewrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsStash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsState.h
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsStoppedOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/OperationsUndo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestsState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestsState.h
  ${CMAKE_CURRENT_LIST_DIR}/Reflog/ReflogState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reflog/ReflogState.h
  ${CMAKE_CURRENT_LIST_DIR}/Session/RepositoryServiceUsers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session/RepositoryServiceUsers.h
  ${CMAKE_CURRENT_LIST_DIR}/Session/RepositoryTrustReview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session/RepositoryTrustReview.h
  ${CMAKE_CURRENT_LIST_DIR}/Session/SessionIdentity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session/SessionState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session/SessionState.h
  ${CMAKE_CURRENT_LIST_DIR}/Submodules/SubmodulesState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Submodules/SubmodulesState.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy/WorkingCopyState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy/WorkingCopyState.h
)
