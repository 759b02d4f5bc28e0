# Tests of the history views over real repositories: the reflog workspace with its entry actions, the
# blame sheet with its rows and the file-history sheet across renames, both with their superseded
# loads, the compare sheet with its ref fields and rows, and the date texts they share, each screen
# rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BlameSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComparePiecesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHistorySheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewsTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceTests.cpp
)
