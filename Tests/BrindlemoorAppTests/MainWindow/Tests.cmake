# Tests of the main window: titles, status line, activity bar, git command log, sidebar widths, the
# sidebar outline, the window's commands with their menu validation, the toolbar, and the diff panes
# of the working copy and the commit inspector, the window by keyboard and screen reader; the screens
# are rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WindowFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyTableFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefCommandsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SameNameRefCommandsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowCommandsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BranchSheetCommandsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareCommandsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryTableTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationBannerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryMenuTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowModesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffPaneTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDiffPaneTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyTableTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyMenuTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowKeyboardTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetExitTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteStatusTextsTests.cpp
)
