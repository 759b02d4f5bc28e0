# The stash workspace: the screen with its list, filter banner and footer, the save composer, the
# single stash's header, changed files and diff, the multi-selection cards, the create-branch sheet,
# the shared button look, and the menus' entries and drop questions.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CreateBranchFromStashSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateBranchFromStashSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/StashActionButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashActionButton.h
  ${CMAKE_CURRENT_LIST_DIR}/StashComposer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashComposer.h
  ${CMAKE_CURRENT_LIST_DIR}/StashDetailPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashDetailPane.h
  ${CMAKE_CURRENT_LIST_DIR}/StashFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/StashList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashList.h
  ${CMAKE_CURRENT_LIST_DIR}/StashMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashMenus.h
  ${CMAKE_CURRENT_LIST_DIR}/StashMultiSelectionPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashMultiSelectionPane.h
  ${CMAKE_CURRENT_LIST_DIR}/StashPieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashPieces.h
  ${CMAKE_CURRENT_LIST_DIR}/StashesWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashesWorkspaceView.h
)
