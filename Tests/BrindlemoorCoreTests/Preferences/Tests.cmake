# Tests of the user settings with their enumerations, shortcuts, themes and profiles.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppPreferencesPersistenceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppPreferencesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffThemePaletteTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcutsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferenceOptionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserProfilesTests.cpp
)
