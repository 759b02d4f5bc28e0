# Tests of the hosting views: each driven by keys and clicks against loopback services and the test
# keyring, and rendered to the screens folder in light and dark.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountViewsSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountViewsSupport.h
)
