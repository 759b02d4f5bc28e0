# Tests of commit records and graph lanes, the history log streamer and commit date labels.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryFixtures.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryLogStreamerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateLabelsTests.cpp
)
