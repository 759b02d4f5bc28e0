# Tests of history rewriting and conflict resolution.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitRewritesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConflictResolutionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExternalMergeToolTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebasePlannerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebaseTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineDiscardTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergeConflictDocumentTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationControlTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteFixture.h
)
