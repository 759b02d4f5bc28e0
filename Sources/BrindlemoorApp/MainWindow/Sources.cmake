# The main window's controller and its topic files.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowController.h
)
