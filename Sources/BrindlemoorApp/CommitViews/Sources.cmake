# The commit views: the composer with its identity row and commit bar, the parent-branch banner, the
# history rows with their graph lanes, avatars and ref pills, the commit inspector with its rows and
# tree browser, and the inspector's side of its diff pane with the diff's layout and option controls.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AuthorAvatar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AuthorAvatar.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitComposerView.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitDiffPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDiffPane.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphLanes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphLanes.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitInspectorRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitInspectorRows.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitInspectorView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitInspectorView.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitTreeBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitTreeBrowser.h
  ${CMAKE_CURRENT_LIST_DIR}/ComposerControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComposerControls.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptionsMenuButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptionsMenuButton.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRowDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRowsAhead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRowDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/ParentBranchSyncBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParentBranchSyncBanner.h
  ${CMAKE_CURRENT_LIST_DIR}/RefPills.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefPills.h
)
