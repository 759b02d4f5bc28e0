# Tests of the commit views: the composer, the parent-branch banner, the history rows and their graph
# lanes, and the commit inspector with its rows and tree browser, each rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphLanesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitInspectorViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptionsMenuButtonTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRowDelegateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParentBranchSyncBannerTests.cpp
)
