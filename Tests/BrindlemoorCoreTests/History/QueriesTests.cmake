# History search and paging records, diff options, blame, file history, reflog, single commits,
# commit-graph maintenance, ref comparison.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistorySearchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlameTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHistoryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitLookupTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphMaintenanceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefComparisonTests.cpp
)
