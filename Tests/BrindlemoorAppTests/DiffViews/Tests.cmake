# Tests of the diff views on documents parsed from real git output: layout and summary, drawing
# inputs, mouse, menu and copy, keyboard selection and staging through git, the accessibility tree,
# the image comparison and the split view, each rendered to the screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CoreTextDiffViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffViewTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffViewTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageDiffViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideBySideDiffViewTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyntaxHighlightedTextTests.cpp
)
