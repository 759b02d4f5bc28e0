# Tests of the history views: the compare sheet against real repositories, its ref fields and rows,
# and the date texts the history views share.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComparePiecesTests.cpp
)
