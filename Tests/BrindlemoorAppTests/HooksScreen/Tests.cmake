# Tests of the hooks section: the list's rows and filter as tables, the screen over a real hooks
# folder (samples, a link out of it, a hook past the preview limit, a hook manager's config) with its
# actions, the editor's draft kept or dropped only on the user's word, the new-hook sheet, the script
# view, and the screen rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HookListTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HooksWorkspaceTests.cpp
)
