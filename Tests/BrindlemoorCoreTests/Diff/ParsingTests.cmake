# fragment
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DiffDocumentTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffParserTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CombinedDiffNormalizerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchStagingEngineTests.cpp
)
