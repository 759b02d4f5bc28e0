# The main window: its controller with the window's splits, the sidebar outline with its context menus,
# the activity bar, the git command log, the sheets, the toolbar, the texts of its titles and status
# line, what it presents in each mode and section, the panes that host the diff views (the working
# copy's and the commit inspector's) and the history screen with its table.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ActivityBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActivityBar.h
  ${CMAKE_CURRENT_LIST_DIR}/AdaptiveCommitDiffPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdaptiveCommitDiffPane.h
  ${CMAKE_CURRENT_LIST_DIR}/DesktopFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffModeController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffModeController.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffPane.h
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowController.h
  ${CMAKE_CURRENT_LIST_DIR}/OperationBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationBanner.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarOutline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarOutline.h
  ${CMAKE_CURRENT_LIST_DIR}/StashScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranscriptPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranscriptPane.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowModes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowModes.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowStatusTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowStatusTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowToolbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowToolbar.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyPreview.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyScreen.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyTable.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceScreens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceScreens.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryScreen.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryTable.h
)
