# The hosting views: the services hub with its tabs and sheets, and the pull-request workspace.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AddServiceAccountSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateRemoteRepositorySheet.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountForm.h
)
