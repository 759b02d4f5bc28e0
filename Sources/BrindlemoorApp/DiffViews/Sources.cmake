# The diff views: the unified view with its accessibility tree, the split view with its columns,
# header strip and the same tree, the image comparison, the staging and review selection both text views share, and their
# theme, fonts and settings.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CoreTextDiffView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoreTextDiffView.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffStagingReview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffStagingReview.h
  ${CMAKE_CURRENT_LIST_DIR}/DiffViewTheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffViewTheme.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiffView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiffView.h
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffAccessibility.h
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffView.h
  ${CMAKE_CURRENT_LIST_DIR}/SyntaxHighlightedText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyntaxHighlightedText.h
)
