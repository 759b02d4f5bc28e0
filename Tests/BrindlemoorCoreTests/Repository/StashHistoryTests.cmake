# Partial stashes of hunks and paths, single-file stash applies and undoable stash drops.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WholeHunkPatchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryPartialStashTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryStashQueriesTests.cpp
)
