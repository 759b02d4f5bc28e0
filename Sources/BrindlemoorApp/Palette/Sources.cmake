# The command palette: its rows filtered by the fuzzy matcher and the sheet that shows and runs them.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandPaletteModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandPaletteModel.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandPaletteView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandPaletteView.h
  ${CMAKE_CURRENT_LIST_DIR}/PaletteCommand.h
)
