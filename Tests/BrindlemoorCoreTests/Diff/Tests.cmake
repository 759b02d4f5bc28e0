# Tests of diff documents and parsing, patch staging, intra-line and side-by-side pairing, image versions.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CombinedDiffNormalizerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffAccessibilityTextTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffDocumentRecordsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffDocumentTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffKeyboardSelectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffParserTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiffTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntraLineDiffTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchStagingEngineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffModelTests.cpp
)
