# The program's windows and what they share: the delegate and its launch, the window manager with
# its tabbed windows, the menu bar, the theme, announcements, the single-instance socket, alerts, the
# acknowledgements and the texts of menus and buttons.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityAnnouncer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityAnnouncer.h
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsWindow.h
  ${CMAKE_CURRENT_LIST_DIR}/ActiveWindowActionProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActiveWindowActionProxy.h
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceAwareFillView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceAwareFillView.h
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorCLIInstaller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorCLIInstaller.h
  ${CMAKE_CURRENT_LIST_DIR}/AppTheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppTheme.h
  ${CMAKE_CURRENT_LIST_DIR}/DialogConfirmer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogConfirmer.h
  ${CMAKE_CURRENT_LIST_DIR}/MainMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainMenu.h
  ${CMAKE_CURRENT_LIST_DIR}/MenuText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuText.h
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
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceHeaderBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceHeaderBar.h
  ${CMAKE_CURRENT_LIST_DIR}/FirstPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirstPaint.h
)
