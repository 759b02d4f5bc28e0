# The repository's own workspaces: branches review, worktrees and repository settings with its
# submodules and Git LFS blocks, and the rows, badges, buttons and header titles they share.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewView.h
  ${CMAKE_CURRENT_LIST_DIR}/LFSSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LFSSection.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsView.h
  ${CMAKE_CURRENT_LIST_DIR}/SubmodulesSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubmodulesSection.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRows.h
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesView.h
)
