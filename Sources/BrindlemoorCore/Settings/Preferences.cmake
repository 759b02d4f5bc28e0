# Preferences record, option enumerations, themes, shortcuts, profiles.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Settings/PreferencesCoding.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/PreferencesCoding.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/PreferenceOptions.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/PreferenceOptions.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/DiffThemePalette.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/DiffThemePalette.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/KeyboardShortcuts.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/KeyboardShortcuts.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/UserProfiles.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/UserProfiles.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/AppPreferences.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/AppPreferences.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/AppPreferencesPersistence.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/AppPreferencesPersistence.cpp
)
