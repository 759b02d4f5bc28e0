# Probes of the machine: installed programs, the login-shell environment, the global git configuration.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Settings/SystemEnvironmentHelper.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/SystemEnvironmentHelper.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/GlobalGitConfig.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/GlobalGitConfig.cpp
)
