# The repository's own workspaces: branches review, worktrees and repository settings, with the
# rows, badges and header titles they share.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewView.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsView.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRows.h
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesView.h
)
