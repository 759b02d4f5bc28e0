# The program's windows: the delegate and its launch, the window manager with its tabbed windows, the
# menu bar and its key bindings, the update checks, the single-instance socket, alerts and the
# acknowledgements.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsWindow.h
  ${CMAKE_CURRENT_LIST_DIR}/ActiveWindowActionProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActiveWindowActionProxy.h
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorCLIInstaller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorCLIInstaller.h
  ${CMAKE_CURRENT_LIST_DIR}/DialogConfirmer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogConfirmer.h
  ${CMAKE_CURRENT_LIST_DIR}/MainMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainMenu.h
  ${CMAKE_CURRENT_LIST_DIR}/OpenSourceComponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenSourceComponent.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryWindow.h
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutKeys.h
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.h
  ${CMAKE_CURRENT_LIST_DIR}/UpdateManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateManager.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManager.h
  ${CMAKE_CURRENT_LIST_DIR}/FirstPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirstPaint.h
)
