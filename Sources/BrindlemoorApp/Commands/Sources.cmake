# The window's commands: their ids, what a command may use of its window, the registry the menus,
# the palette, the toolbar and the keys read, the commands' bodies over that context, the context
# menus' entries and the presenter of sheets.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BranchCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandContext.h
  ${CMAKE_CURRENT_LIST_DIR}/CommitCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandId.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandRegistry.h
  ${CMAKE_CURRENT_LIST_DIR}/ContextMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextMenus.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryMenuItems.h
  ${CMAKE_CURRENT_LIST_DIR}/MenuEntry.h
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/OperationCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/SheetPresenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetPresenter.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuItems.h
  ${CMAKE_CURRENT_LIST_DIR}/StashCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/StashMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashMenuItems.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyMenuItems.h
)
