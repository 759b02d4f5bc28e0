# Undo journal engine tests: real repositories, a real store file, temporary payload folders.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UndoEngineFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/UndoManagerEngineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoPreconditionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoStashAndProbeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JournalPackTests.cpp
)
