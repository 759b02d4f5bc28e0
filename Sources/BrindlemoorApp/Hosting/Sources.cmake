# The screens over the hosting services: the pull-request workspace with its rows, badges and
# vocabularies, its detail pane and sheets, and the services hub with its tabs and sheets.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MergePullRequestSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergePullRequestSheet.h
)
