# fragment
# Diagnostics bundle and transcript texts, feedback report and configuration, repository indexer.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsBundleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackReportTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalRepositoryIndexerTests.cpp
)
