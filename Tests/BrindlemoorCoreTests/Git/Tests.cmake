# Tests of running git: the runner, results and errors, environment, transcript, coordination, parsers and probes.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CatFileBatchWorkerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDetailTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommonDirCoordinatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsRedactorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitActivityMonitorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitCommandResultTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitEnvironmentTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitInstallationProbeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitOutputParsersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitProgressLinesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitRunnerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitStatusParserTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitStreamingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitTranscriptTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitTreeEntryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitVersionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryContextTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryOperationStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorktreeParserTests.cpp
)
