# Tests of the item models over state values: the history table's display rows and the home's lists.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryListModelTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeListsTests.cpp
)
