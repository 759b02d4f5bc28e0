# Tests of the history views over real repositories: the reflog workspace with its entry actions,
# the compare sheet with its ref fields and rows, and the date texts they share, each screen rendered
# to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ComparePiecesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceTests.cpp
)
