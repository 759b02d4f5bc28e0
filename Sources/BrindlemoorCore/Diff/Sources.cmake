target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffDocument.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffDocument.cpp
)
