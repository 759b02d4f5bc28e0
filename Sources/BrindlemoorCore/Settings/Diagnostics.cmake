# Diagnostics and feedback: the diagnostics bundle and transcript texts, the feedback
# report and its configuration, and the local repository indexer.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Settings/DiagnosticsBundle.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/DiagnosticsBundle.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/FeedbackReport.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/FeedbackReport.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/FeedbackConfiguration.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/FeedbackConfiguration.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/LocalRepositoryIndexer.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/LocalRepositoryIndexer.cpp
)
# The build's feedback endpoint and address, which the user defaults may override.
target_compile_definitions(BrindlemoorCore
  PRIVATE
    BRINDLEMOOR_FEEDBACK_ENDPOINT="${BRINDLEMOOR_FEEDBACK_ENDPOINT}"
    BRINDLEMOOR_FEEDBACK_EMAIL="${BRINDLEMOOR_FEEDBACK_EMAIL}"
  PUBLIC
    BRINDLEMOOR_FEEDBACK_BUILTIN_EMAIL="${BRINDLEMOOR_FEEDBACK_BUILTIN_EMAIL}"
)
