# The settings window: its toolbar of tabs, the frame each tab's form shares (sections, labelled
# rows, controls bound to one preference), and the tabs' views.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AISettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AISettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/EditorSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorSettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/EnvironmentVariablesEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnvironmentVariablesEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/GitConfigSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitConfigSettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/InitialsAvatar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitialsAvatar.h
  ${CMAKE_CURRENT_LIST_DIR}/KeybindingsSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeybindingsSettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/NamedTextListEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamedTextListEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsForm.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsListDetail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsListDetail.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPages.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsWindow.h
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRecorder.h
  ${CMAKE_CURRENT_LIST_DIR}/SSHAndEnvironmentSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SSHAndEnvironmentSettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/TemplatesSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemplatesSettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/UpdatesSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdatesSettingsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/UserProfilesSettingsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserProfilesSettingsTab.h
)
