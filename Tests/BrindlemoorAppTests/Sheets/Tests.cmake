# Tests of the small sheets: each filled and answered by keys and buttons, and rendered to the
# screens folder in light and dark, with short and with long names.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BranchSheetsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConflictResolverSheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySheetsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteCommandsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteSheetsTests.cpp
)
