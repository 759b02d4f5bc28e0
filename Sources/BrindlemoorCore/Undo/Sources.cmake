# Undo journal records.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoJournalRecord.h
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoJournalRecord.cpp
)
include(${BRINDLEMOOR_CORE_DIR}/Undo/Engine.cmake)
