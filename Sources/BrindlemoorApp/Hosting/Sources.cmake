# The hosting views: the pull-request workspace with its list, detail pane, tabs and sheets, and the
# services hub with its accounts.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommentCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommentCard.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingWebLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingWebLink.h
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownText.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestConversationTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestConversationTab.h
)
