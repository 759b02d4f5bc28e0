# Tests of the program's windows: the window manager with its tabs and open routing, the menu bar and
# its key bindings, the launch sequence and the quit rule, the update checks, the single-instance
# socket and the acknowledgements, each key screen rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsWindowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorCLIInstallerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogConfirmerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusChainTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainMenuTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealWindowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/FirstPaintTests.cpp
)
