# Tests of the history views over real repositories: the reflog workspace with its entry actions,
# each rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceTests.cpp
)
