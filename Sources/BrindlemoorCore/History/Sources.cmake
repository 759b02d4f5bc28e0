# History streaming with graph lanes, search and dates; the records and output parsers of blame, file
# history, reflog and ref comparison.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Blame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Blame.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateLabels.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraph.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphMaintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitGraphMaintenance.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitRecordParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitRecordParser.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffOptions.h
  ${CMAKE_CURRENT_LIST_DIR}/FileHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHistory.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryLogStreamer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryLogStreamer.h
  ${CMAKE_CURRENT_LIST_DIR}/HistorySearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistorySearch.h
  ${CMAKE_CURRENT_LIST_DIR}/OutputFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputFields.h
  ${CMAKE_CURRENT_LIST_DIR}/PackedCommit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackedCommit.h
  ${CMAKE_CURRENT_LIST_DIR}/RefComparison.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefComparison.h
  ${CMAKE_CURRENT_LIST_DIR}/Reflog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reflog.h
)
