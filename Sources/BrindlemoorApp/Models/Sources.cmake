# Item models over state values: the sidebar's node tree and its outline model, the rows of the git
# command log, the texts of the window's titles, status line and activity bar, and the bodies of the
# window's repository commands, and the history table's rows.
target_sources(BrindlemoorAppState PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuItems.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarItemModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarItemModel.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarNodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarNodes.h
  ${CMAKE_CURRENT_LIST_DIR}/TranscriptListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranscriptListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActions.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowModes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowModes.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowStatusTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowStatusTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyModel.h
)
