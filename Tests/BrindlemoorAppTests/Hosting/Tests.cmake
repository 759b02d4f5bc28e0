# Tests of the hosting screens: the pull-request vocabularies, badges, rows and workspace, each
# screen against a loopback server replaying the providers' recorded replies, rendered to the
# screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserRecorder.h
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownTextTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestBadgesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestChecksTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestConversationTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestDetailPaneTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestFilesTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestVocabularyTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountViewsSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountViewsSupport.h
)
