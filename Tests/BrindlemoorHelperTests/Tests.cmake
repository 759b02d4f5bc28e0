# Tests of the helper programs: the credential-prompt runner in process and as git and ssh start it
# (dialogs answered from a script), the dialogs built offscreen, the sequence editor on temporary files.
foreach(mode IN ITEMS git ssh)
  add_executable(brindlemoor-scripted-askpass-${mode}
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedAskpassMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedAskpassPresenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedAskpassPresenter.h)
  target_compile_definitions(brindlemoor-scripted-askpass-${mode} PRIVATE BRINDLEMOOR_SCRIPTED_MODE=brindlemoor::AskpassMode::${mode})
  target_link_libraries(brindlemoor-scripted-askpass-${mode} PRIVATE BrindlemoorAskpassSupport brindlemoor_warnings)
endforeach()

add_executable(BrindlemoorHelperTests
  ${CMAKE_CURRENT_LIST_DIR}/HelperTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptedAskpassPresenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptedAskpassPresenter.h
  ${CMAKE_CURRENT_LIST_DIR}/AskpassDialogsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AskpassEndToEndTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AskpassRunnerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SequenceEditorTests.cpp
)
target_include_directories(BrindlemoorHelperTests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(BrindlemoorHelperTests PRIVATE BrindlemoorAskpassSupport BrindlemoorTestSupport GTest::gtest brindlemoor_warnings)
target_compile_definitions(BrindlemoorHelperTests PRIVATE
  BRINDLEMOOR_SCRIPTED_ASKPASS="$<TARGET_FILE:brindlemoor-scripted-askpass-git>"
  BRINDLEMOOR_SCRIPTED_SSH_ASKPASS="$<TARGET_FILE:brindlemoor-scripted-askpass-ssh>"
  BRINDLEMOOR_SEQUENCE_EDITOR="$<TARGET_FILE:BrindlemoorSequenceEditor>"
  BRINDLEMOOR_SSH_ASKPASS="$<TARGET_FILE:BrindlemoorSSHAskpass>"
  BRINDLEMOOR_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screens")
add_dependencies(BrindlemoorHelperTests brindlemoor-scripted-askpass-git brindlemoor-scripted-askpass-ssh
                 BrindlemoorSequenceEditor BrindlemoorAskpass BrindlemoorSSHAskpass)
gtest_discover_tests(BrindlemoorHelperTests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 180)
