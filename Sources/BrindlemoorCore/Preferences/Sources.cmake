# The user settings with their enumerations, shortcuts, themes and profiles.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppPreferences.h
  ${CMAKE_CURRENT_LIST_DIR}/AppPreferencesPersistence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppPreferencesPersistence.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffThemePalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffThemePalette.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcuts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcuts.h
  ${CMAKE_CURRENT_LIST_DIR}/PreferenceOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferenceOptions.h
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesCoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesCoding.h
  ${CMAKE_CURRENT_LIST_DIR}/UserProfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserProfiles.h
)
