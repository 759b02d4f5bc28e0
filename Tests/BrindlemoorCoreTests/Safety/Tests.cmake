# Tests of the repository safety checks.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GitHookCatalogTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookFileOperationsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HooksInventoryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HooksTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/LFSDetectorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LFSOperationsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryTrustScannerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryTrustStoreTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafetyTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/SubmoduleModelTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubmoduleOperationsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrustConfigAllowListsTests.cpp
)
