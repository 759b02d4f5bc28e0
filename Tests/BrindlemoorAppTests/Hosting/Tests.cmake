# Tests of the hosting views against loopback servers replaying the providers' replies, each view
# rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BrowserRecorder.h
  ${CMAKE_CURRENT_LIST_DIR}/MarkdownTextTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestConversationTabTests.cpp
)
