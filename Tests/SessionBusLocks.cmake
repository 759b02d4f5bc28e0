# Read by ctest after the discovered tests: tests that own the session bus's file-manager name, or
# count on nobody owning it, run one at a time, since every test shares one bus.
set_tests_properties(
  [==[Integrations.EditorOnPathThenTheUsersEditorInATerminalThenTheFileManager]==]
  [==[Modes.DiagnosticsAndTranscriptExportsAndCopies]==]
  PROPERTIES RESOURCE_LOCK session-bus-file-manager)
