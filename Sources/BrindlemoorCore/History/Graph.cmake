# Commit records and graph lanes, the history log streamer, commit date labels.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/History/CommitGraph.h
  ${BRINDLEMOOR_CORE_DIR}/History/CommitGraph.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/HistoryLogStreamer.h
  ${BRINDLEMOOR_CORE_DIR}/History/HistoryLogStreamer.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/CommitDateLabels.h
  ${BRINDLEMOOR_CORE_DIR}/History/CommitDateLabels.cpp
)
