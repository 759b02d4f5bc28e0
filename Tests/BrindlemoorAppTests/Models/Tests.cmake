# Tests of the item models over state values: the history table's display rows.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryListModelTests.cpp
)
