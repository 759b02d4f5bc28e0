# Tests of the command palette: filtering, ordering, the keys and the pointer on the sheet itself,
# rendered to the screens folder; and the window's list of commands over real repositories, run
# from the palette, with repositories opened through the window manager's reviewed open.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandPaletteViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaletteCommandsTests.cpp
)
