target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Platform/LogStore.h
  ${BRINDLEMOOR_CORE_DIR}/Platform/LogStore.cpp
  ${BRINDLEMOOR_CORE_DIR}/Platform/AppPaths.h
  ${BRINDLEMOOR_CORE_DIR}/Platform/AppPaths.cpp
)
include(${BRINDLEMOOR_CORE_DIR}/Platform/UserDefaults.cmake)
