# Tests of the local SQLite store: folders, bookmarks and review marks.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorStoreTests.cpp
)
target_link_libraries(BrindlemoorCoreTests PRIVATE PkgConfig::SQLITE3)
