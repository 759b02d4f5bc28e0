# The views that read history in depth: the reflog workspace, and the colours and texts they share.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryViewStyle.h
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReflogWorkspaceView.h
)
