# Tests of history streaming with graph lanes, search and dates, and the output parsers of blame, file
# history, reflog and ref comparison.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BlameTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateLabelsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphMaintenanceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitRecordParserTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHistoryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryFixtures.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryLogStreamerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistorySearchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackedCommitTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefComparisonTests.cpp
)
