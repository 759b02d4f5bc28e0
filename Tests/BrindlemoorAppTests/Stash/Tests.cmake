# Tests of the stash workspace in a real window over real repositories with stashes of tracked,
# staged, untracked and binary changes, one whose parent commit no branch holds, and a hundred for the
# filter and the selection: the list, the detail with its files and diff, the composer, drops and
# their undo, drop all, a branch made from a stash, the exported patch applied back, copying, the
# menus' entries and the drop questions as tables, keyboard reach, and the screens rendered.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StashMenusTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StashWorkspaceTests.cpp
)
