# The screens over the hosting services: the pull-request workspace with its rows, badges and
# vocabularies, its detail pane and sheets, and the services hub with its tabs and sheets.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheet.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestBadges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestBadges.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRow.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestVocabulary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestVocabulary.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestsWorkspaceView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestsWorkspaceView.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountForm.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceRepositoriesTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceRepositoriesTab.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceSSHKeysTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceSSHKeysTab.h
  ${CMAKE_CURRENT_LIST_DIR}/ServicesHubView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServicesHubView.h
)
