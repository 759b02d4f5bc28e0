# Tests of the repository's own workspaces over real repositories: branches review, worktrees and
# repository settings, each rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LFSSectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubmodulesSectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesViewTests.cpp
)
