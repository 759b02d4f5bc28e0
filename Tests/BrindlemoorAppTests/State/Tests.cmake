# Tests of the window state object (the session, history, reflog, working-copy, operations, home,
# accounts, compare, submodules, hooks, pull-request and integrations topics in their folders): its
# accessor rule and stored settings, construction and start-up, preferences, the automatic fetch,
# opening a repository and its trust review, the refresh cycle and the watcher, navigation, the
# section switch, the home with adding and cloning, service accounts, activities, the action path,
# the transcript mirror, the commit inspector's loads, the working-copy diff loads and options, the
# compare sheet's reads, the cancelling of superseded loads, the composer's message rules and state,
# the outside tools and the AI message, the history listing's pages, commits shown by id, the reflog,
# the submodule and LFS loads and actions, the hooks section's loads and writes, the undo, stash,
# stopped-operation, rewrite and conflict commands, the stash topic's rules, and the pull-request
# list and actions against replayed provider replies.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StateTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StateTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/ShownRepositoryFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/Integrations/IntegrationsStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateAccessorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Accounts/AccountsStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateActionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateActivitiesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateAutoFetchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compare/CompareStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History/InspectorLoadsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History/ListedCommitsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session/OpeningTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateConstructionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateNavigationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateSectionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Home/HomeStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hooks/HooksStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStatePreferencesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session/RefreshTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateTranscriptTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerMessageTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafetyConfirmationsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy/DiffStagingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy/DiffLoadCancellationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy/DiffLoadsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupersededLoadsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Submodules/SubmodulesStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy/LineStagingRunsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History/HistoryPagesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/History/HistoryDepthLoadsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/UndoCommandTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reflog/ReflogStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/StashActionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Stash/StashDetailLoadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Stash/StashStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/StoppedOperationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/RewriteActionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations/ConflictActionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestsTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestsTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestListTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequests/PullRequestActionsTests.cpp
)
