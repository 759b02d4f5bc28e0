target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Settings/DiagnosticsRedactor.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/DiagnosticsRedactor.cpp
)
include(${BRINDLEMOOR_CORE_DIR}/Settings/Preferences.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Settings/LocalStore.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Settings/SystemProbes.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Settings/Diagnostics.cmake)
