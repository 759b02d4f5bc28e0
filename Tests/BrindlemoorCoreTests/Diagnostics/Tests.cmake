# Tests of the diagnostics bundle and the feedback report.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsBundleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackReportTests.cpp
)
