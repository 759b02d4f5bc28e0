# Tests of the repository service's staging, conflict-side, line-staging, discard and commit writes.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryStagingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryCommitsTests.cpp
)
