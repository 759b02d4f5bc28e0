# The undo journal: records and their table, payload packs, probes, mutations, restore and prune.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/JournalPack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JournalPack.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoEngineInternals.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoFileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoFileSystem.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoInterruptedSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoJournalRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoJournalRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoJournalTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoJournalTable.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoManagerEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoManagerEngine.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoMutation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoPrune.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoRestore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoStashDrops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoStateProbes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoStateProbes.h
)
