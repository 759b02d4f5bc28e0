# The hooks section: its screen with the header bar, the sectioned hook list and the detail pane with
# the actions and the editor, the sheet that creates a hook, and the script's text view.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HookDetailPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookList.h
  ${CMAKE_CURRENT_LIST_DIR}/HookScriptTextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookScriptTextView.h
  ${CMAKE_CURRENT_LIST_DIR}/HooksWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HooksWorkspaceView.h
  ${CMAKE_CURRENT_LIST_DIR}/NewHookSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewHookSheet.h
)
