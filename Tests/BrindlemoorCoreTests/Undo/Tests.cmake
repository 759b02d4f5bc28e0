# Tests of the undo journal: records and their table, payload packs, probes, mutations, restore and prune.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/JournalPackTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoCrashSafetyTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoEngineFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoJournalRecordTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoJournalTableTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoManagerEngineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoPreconditionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoStashAndProbeTests.cpp
)
