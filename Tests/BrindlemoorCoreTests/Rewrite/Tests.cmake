# Tests of history rewriting and conflict resolution.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitRewritesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebasePlannerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebaseTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergeConflictDocumentTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationControlTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteFixture.h
)
