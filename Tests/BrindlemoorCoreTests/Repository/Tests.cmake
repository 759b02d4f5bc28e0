# Tests of the repository service and its topic classes.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GitRepositoryServiceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefsExtraFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryArchiveTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryBranchesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryCheckoutsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryCommitsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryIgnoreTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryListingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryParsersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryPartialStashTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryPicksTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryPushTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryReadsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryRemotesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryStagingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryStashQueriesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryStashesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryTagsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryWorktreesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/StashInfoTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WholeHunkPatchTests.cpp
)
