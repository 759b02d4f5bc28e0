target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffDocument.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffDocument.cpp
)
include(${BRINDLEMOOR_CORE_DIR}/Diff/Parsing.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Diff/Views.cmake)
