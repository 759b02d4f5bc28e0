# Tests of the hosting screens: each over a window whose hosting client talks to a loopback server
# replaying the providers' replies, answered by keys and buttons, and rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MergePullRequestSheetTests.cpp
)
