# The views that read history in depth: the reflog workspace, the blame sheet with its painted lines,
# the file-history sheet, comparing two refs with its ref fields and rows, and the header, colours,
# date texts and texts they share.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BlameAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlameAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/BlameSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlameSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/BlameView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlameView.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateText.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefField.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRows.h
  ${CMAKE_CURRENT_LIST_DIR}/EntryRowDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/FileHistorySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHistorySheet.h
  ${CMAKE_CURRENT_LIST_DIR}/HistorySheetHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistorySheetHeader.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewStyle.h
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceView.h
)
