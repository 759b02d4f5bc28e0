# Diff documents and parsing, patch staging, intra-line and side-by-side pairing, image versions.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CombinedDiffNormalizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CombinedDiffNormalizer.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffAccessibilityText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffAccessibilityText.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffDocument.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffKeyboardSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffKeyboardSelection.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffParser.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiff.h
  ${CMAKE_CURRENT_LIST_DIR}/IntraLineDiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntraLineDiff.h
  ${CMAKE_CURRENT_LIST_DIR}/PatchStagingEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchStagingEngine.h
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffModel.h
)
