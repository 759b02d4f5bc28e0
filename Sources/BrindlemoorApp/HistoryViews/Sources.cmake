# The views that read history in depth: comparing two refs with its ref fields and rows, and the date
# texts the history views share.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitDateText.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefField.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRefsSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CompareRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompareRows.h
)
