# What every screen draws with: the application's palette and the colours and fonts of its views, the
# drawn glyphs and the window's bundled icons, the texts of menus and buttons, the dialogs of alerts,
# spoken announcements, names of the controls Qt makes itself, what a reader finds in Qt's item views,
# tab bars and scroll areas' viewports, and the small widgets the screens share (dividers, labels,
# fields, popups, buttons, the header bar).
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityAnnouncer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityAnnouncer.h
  ${CMAKE_CURRENT_LIST_DIR}/AlertDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlertDialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/AnnouncementPriority.h
  ${CMAKE_CURRENT_LIST_DIR}/AppStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStyle.h
  ${CMAKE_CURRENT_LIST_DIR}/AppTheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVersionFooterBadge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVersionFooterBadge.h
  ${CMAKE_CURRENT_LIST_DIR}/AppTheme.h
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceAwareFillView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceAwareFillView.h
  ${CMAKE_CURRENT_LIST_DIR}/ControlNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlNames.h
  ${CMAKE_CURRENT_LIST_DIR}/FocusOrder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusOrder.h
  ${CMAKE_CURRENT_LIST_DIR}/FormLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormLayout.h
  ${CMAKE_CURRENT_LIST_DIR}/InitialsAvatar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitialsAvatar.h
  ${CMAKE_CURRENT_LIST_DIR}/ItemViewAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemViewAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/MenuText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuText.h
  ${CMAKE_CURRENT_LIST_DIR}/PartAccessible.h
  ${CMAKE_CURRENT_LIST_DIR}/PaintedAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaintedAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/Pill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pill.h
  ${CMAKE_CURRENT_LIST_DIR}/PlainTextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlainTextView.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchFieldSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchFieldSetup.h
  ${CMAKE_CURRENT_LIST_DIR}/SelectableLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectableLabel.h
  ${CMAKE_CURRENT_LIST_DIR}/RowMetrics.h
  ${CMAKE_CURRENT_LIST_DIR}/SharedWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedWidgets.h
  ${CMAKE_CURRENT_LIST_DIR}/TabBarAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabBarAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/Symbols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Symbols.h
  ${CMAKE_CURRENT_LIST_DIR}/TextStyles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextStyles.h
  ${CMAKE_CURRENT_LIST_DIR}/ThemedTextColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThemedTextColors.h
  ${CMAKE_CURRENT_LIST_DIR}/ViewTheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewTheme.h
  ${CMAKE_CURRENT_LIST_DIR}/ViewportAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewportAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowIcons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowIcons.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowIcons.qrc
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceHeaderBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceHeaderBar.h
)
set_property(TARGET BrindlemoorAppViews PROPERTY AUTORCC ON)
