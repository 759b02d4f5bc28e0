# The diagnostics bundle and the feedback report.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsBundle.h
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackConfiguration.h
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackReport.h
)
set(BRINDLEMOOR_WEBSITE_HOST "brindlemoor.invalid" CACHE STRING "Host of the product's website")
target_compile_definitions(BrindlemoorCore
  PRIVATE
    BRINDLEMOOR_WEBSITE_HOST="${BRINDLEMOOR_WEBSITE_HOST}"
    BRINDLEMOOR_FEEDBACK_ENDPOINT="${BRINDLEMOOR_FEEDBACK_ENDPOINT}"
    BRINDLEMOOR_FEEDBACK_EMAIL="${BRINDLEMOOR_FEEDBACK_EMAIL}"
  PUBLIC
    BRINDLEMOOR_FEEDBACK_BUILTIN_EMAIL="${BRINDLEMOOR_FEEDBACK_BUILTIN_EMAIL}")
