# Keyboard selection, spoken labels, intra-line pairs, the side-by-side model and image versions.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffKeyboardSelection.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffKeyboardSelection.cpp
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffAccessibilityText.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffAccessibilityText.cpp
  ${BRINDLEMOOR_CORE_DIR}/Diff/IntraLineDiff.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/IntraLineDiff.cpp
  ${BRINDLEMOOR_CORE_DIR}/Diff/SideBySideDiffModel.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/SideBySideDiffModel.cpp
  ${BRINDLEMOOR_CORE_DIR}/Diff/ImageDiff.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/ImageDiff.cpp
)
