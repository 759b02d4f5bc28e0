# The window's commands: their ids, what a command may use of its window, the registry the menus,
# the palette, the toolbar and the keys read, the context menus' entries and the presenter of sheets.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandContext.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandId.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandRegistry.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryMenuItems.h
  ${CMAKE_CURRENT_LIST_DIR}/SheetPresenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetPresenter.h
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarMenuItems.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyMenuItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyMenuItems.h
)
