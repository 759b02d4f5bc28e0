# The views that read history in depth: the reflog workspace, comparing two refs with its ref fields
# and rows, and the colours, date texts and texts they share.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateText.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefField.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRows.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewStyle.h
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceView.h
)
