# Tests of what every screen draws with: the theme's colours and contrast, the shared small widgets,
# the window's bundled icons, spoken announcements and what a reader finds in Qt's item views and tab
# bars.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityAnnouncerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppThemeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemViewAccessibilityTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedWidgetsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabBarAccessibilityTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextStylesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowIconsTests.cpp
)
