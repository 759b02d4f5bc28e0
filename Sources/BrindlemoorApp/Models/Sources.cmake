# Item models over state values: the sidebar's node tree and its outline model, the rows of the git
# command log, the history table's rows, the working copy's files, and the commit inspector's changed
# files and tree entries, and the home's repository rows and folder sidebar.
target_sources(BrindlemoorAppState PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitFileListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitFileListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitTreeEntryModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitTreeEntryModel.h
  ${CMAKE_CURRENT_LIST_DIR}/FileStatListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileStatListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarItemModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarItemModel.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarNodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarNodes.h
  ${CMAKE_CURRENT_LIST_DIR}/TranscriptListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranscriptListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/EntryListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/HeaderTitles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderTitles.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeLists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeLists.h
  ${CMAKE_CURRENT_LIST_DIR}/HomeSidebarModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeSidebarModel.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryListModel.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyModel.h
)
