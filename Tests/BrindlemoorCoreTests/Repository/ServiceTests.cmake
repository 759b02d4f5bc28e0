# Repository service tests: pure parsers, then the service on real repositories.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryParsersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitRepositoryServiceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryListingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryReadsTests.cpp
)
