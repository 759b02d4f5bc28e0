# Installation probe, version check, identity, machine probes and the global git configuration.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeExecutable.h
  ${CMAKE_CURRENT_LIST_DIR}/GitInstallationProbeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitIdentityStatusTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Settings/SystemEnvironmentHelperTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Settings/GlobalGitConfigTests.cpp
)
