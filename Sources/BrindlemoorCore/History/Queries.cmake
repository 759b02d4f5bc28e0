# History search and paging records, diff options, blame, file history, reflog, single commits and
# history pages, commit-graph maintenance, ref comparison.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/History/HistorySearch.h
  ${BRINDLEMOOR_CORE_DIR}/History/HistorySearch.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/DiffOptions.h
  ${BRINDLEMOOR_CORE_DIR}/History/DiffOptions.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/QueryArguments.h
  ${BRINDLEMOOR_CORE_DIR}/History/QueryArguments.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/Blame.h
  ${BRINDLEMOOR_CORE_DIR}/History/Blame.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/FileHistory.h
  ${BRINDLEMOOR_CORE_DIR}/History/FileHistory.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/Reflog.h
  ${BRINDLEMOOR_CORE_DIR}/History/Reflog.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/CommitLookup.h
  ${BRINDLEMOOR_CORE_DIR}/History/CommitLookup.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/CommitGraphMaintenance.h
  ${BRINDLEMOOR_CORE_DIR}/History/CommitGraphMaintenance.cpp
  ${BRINDLEMOOR_CORE_DIR}/History/RefComparison.h
  ${BRINDLEMOOR_CORE_DIR}/History/RefComparison.cpp
)
