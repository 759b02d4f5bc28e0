# Tests of the repository's own workspaces over real repositories: branches review, worktrees,
# repository settings and hooks (the hook list's rows and filter as tables, a hooks folder with
# samples, a link out of it, a hook past the preview limit and a hook manager's config, the editor's
# draft, the new-hook sheet and the script view), each rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchesReviewViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookListTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HooksWorkspaceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LFSSectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySettingsViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubmodulesSectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorktreesViewTests.cpp
)
