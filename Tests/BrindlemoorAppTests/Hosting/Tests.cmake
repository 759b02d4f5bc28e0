# Tests of the hosting screens: the pull-request vocabularies, badges, rows and workspace, and the
# sheets, each screen against a loopback server replaying the providers' recorded replies, answered
# by keys and buttons, and rendered to the screens folder.
# services hub with its tabs, each screen against a loopback server replaying the providers' replies
# (and the test keyring), rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserRecorder.h
  ${CMAKE_CURRENT_LIST_DIR}/CreatePullRequestSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownTextTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergePullRequestSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestBadgesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestChecksTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestConversationTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestDetailPaneTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestFilesTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRowTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestSheetsSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestVocabularyTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestsWorkspaceViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountViewsSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountViewsSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountsTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceRepositoriesTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceSSHKeysTabTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServicesHubViewTests.cpp
)
