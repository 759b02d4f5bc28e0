target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/StashInfo.h
)
include(${BRINDLEMOOR_CORE_DIR}/Repository/Service.cmake)
