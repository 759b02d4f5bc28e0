# Branch, merge, rebase, reset, worktree and stash writes on real repositories.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryBranchesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryWorktreesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryStashesTests.cpp
)
