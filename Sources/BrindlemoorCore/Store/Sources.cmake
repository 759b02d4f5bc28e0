# The local SQLite store: folders, bookmarks and review marks.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorStore.h
  ${CMAKE_CURRENT_LIST_DIR}/RepoGroupFolder.h
  ${CMAKE_CURRENT_LIST_DIR}/SqliteStatement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteStatement.h
)
