# The program's windows and what they share: texts of menus and buttons.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MenuText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuText.h
)
