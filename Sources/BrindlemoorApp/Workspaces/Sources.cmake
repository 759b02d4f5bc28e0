# The repository's own workspaces: branches review, worktrees and repository settings with its
# submodules and Git LFS blocks, and the rows, badges, buttons and header titles they share; the hooks
# workspace with its sectioned list, detail pane and editor, the new-hook sheet and the script view.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewView.h
  ${CMAKE_CURRENT_LIST_DIR}/HookDetailPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookList.h
  ${CMAKE_CURRENT_LIST_DIR}/HookScriptTextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookScriptTextView.h
  ${CMAKE_CURRENT_LIST_DIR}/HooksWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HooksWorkspaceView.h
  ${CMAKE_CURRENT_LIST_DIR}/LFSSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LFSSection.h
  ${CMAKE_CURRENT_LIST_DIR}/NewHookSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewHookSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsView.h
  ${CMAKE_CURRENT_LIST_DIR}/SubmodulesSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubmodulesSection.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRows.h
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesView.h
)
