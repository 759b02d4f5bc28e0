# Keyboard selection, spoken labels, intra-line pairs, the side-by-side model and image versions.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DiffKeyboardSelectionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffAccessibilityTextTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntraLineDiffTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffModelTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiffTests.cpp
)
