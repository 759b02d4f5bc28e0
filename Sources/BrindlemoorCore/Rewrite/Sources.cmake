# History rewriting and conflict resolution: operation control and the editor hand-off, the
# interactive-rebase planner and run, reword and fixup, the conflict model and its resolution, the
# outside merge tool and line discard.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommitRewrites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitRewrites.h
  ${CMAKE_CURRENT_LIST_DIR}/ConflictResolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConflictResolution.h
  ${CMAKE_CURRENT_LIST_DIR}/ExternalMergeTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExternalMergeTool.h
  ${CMAKE_CURRENT_LIST_DIR}/ExternalMergeToolRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExternalMergeToolRunner.h
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRewriteService.h
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebase.h
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebasePlanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InteractiveRebasePlanner.h
  ${CMAKE_CURRENT_LIST_DIR}/LineDiscard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineDiscard.h
  ${CMAKE_CURRENT_LIST_DIR}/MergeConflictDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergeConflictDocument.h
  ${CMAKE_CURRENT_LIST_DIR}/OperationControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationControl.h
  ${CMAKE_CURRENT_LIST_DIR}/RewriteContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewriteContext.h
)
