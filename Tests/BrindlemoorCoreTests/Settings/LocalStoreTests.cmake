# Local store, undo journal records, open requests and the launcher script.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorStoreTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryOpenRequestTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineLauncherTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Undo/UndoJournalRecordTests.cpp
)
target_link_libraries(BrindlemoorCoreTests PRIVATE PkgConfig::SQLITE3)
