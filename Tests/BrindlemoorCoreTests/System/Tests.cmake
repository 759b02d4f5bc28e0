# Tests of machine probes, the global git configuration, the disk indexer, open requests, the launcher
# and the choice of outside tools.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineLauncherTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitIdentityStatusTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalGitConfigTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalRepositoryIndexerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutsideToolLaunchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryOpenRequestTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemEnvironmentHelperTests.cpp
)
