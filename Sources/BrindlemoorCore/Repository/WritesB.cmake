# Branch, merge, rebase, reset, worktree and stash writes of the repository service.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryBranches.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryWorktrees.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryStashes.cpp
)
