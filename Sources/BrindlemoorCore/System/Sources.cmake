# Machine probes, the global git configuration, the disk indexer, open requests, the launcher, and
# the choice of the terminal, editor and diff tool that outside work is handed to.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineLauncher.h
  ${CMAKE_CURRENT_LIST_DIR}/GitIdentityStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitIdentityStatus.h
  ${CMAKE_CURRENT_LIST_DIR}/GlobalGitConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalGitConfig.h
  ${CMAKE_CURRENT_LIST_DIR}/LocalRepositoryIndexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalRepositoryIndexer.h
  ${CMAKE_CURRENT_LIST_DIR}/OutsideToolLaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutsideToolLaunch.h
  ${CMAKE_CURRENT_LIST_DIR}/PathExpansion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathExpansion.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryOpenRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryOpenRequest.h
  ${CMAKE_CURRENT_LIST_DIR}/SystemEnvironmentHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemEnvironmentHelper.h
)
