# User defaults over QSettings.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Platform/UserDefaults.h
  ${BRINDLEMOOR_CORE_DIR}/Platform/UserDefaults.cpp
)
