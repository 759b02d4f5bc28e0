# Installation probe, start-up version check and the global commit identity.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Git/GitInstallationProbe.h
  ${BRINDLEMOOR_CORE_DIR}/Git/GitInstallationProbe.cpp
  ${BRINDLEMOOR_CORE_DIR}/Git/GitVersionCheck.h
  ${BRINDLEMOOR_CORE_DIR}/Git/GitVersionCheck.cpp
  ${BRINDLEMOOR_CORE_DIR}/Git/GitIdentityStatus.h
  ${BRINDLEMOOR_CORE_DIR}/Git/GitIdentityStatus.cpp
)
