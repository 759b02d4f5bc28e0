# Tests of the settings window: its tabs and their sections, the controls bound to one preference,
# and each tab's view rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AISettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeneralSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitAndProfilesSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeybindingsSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemplatesSettingsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdatesSettingsTests.cpp
)
