# The window's commands: their ids, what a command may use of its window, and the registry the menus,
# the palette, the toolbar and the keys read.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandContext.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandId.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandRegistry.h
)
