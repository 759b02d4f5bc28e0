# The small sheets of a repository window: each a dialog over plain values that reports what the
# person chose and leaves running it, and ending the sheet, to the window.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddWorktreeSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AddWorktreeSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/BranchPickerSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BranchPickerSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CloneRepositorySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloneRepositorySheet.h
  ${CMAKE_CURRENT_LIST_DIR}/ConflictResolverSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConflictResolverSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/CreateRepositorySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateRepositorySheet.h
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebaseSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebaseSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/NewBranchSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewBranchSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/PushSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PushSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySheetFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositorySheetFrame.h
  ${CMAKE_CURRENT_LIST_DIR}/RewordCommitSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewordCommitSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/SheetDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetDialog.h
)
