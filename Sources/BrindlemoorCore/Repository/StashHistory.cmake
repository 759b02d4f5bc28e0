# Partial stashes of hunks and paths, applying one file of a stash, and undoable stash drops.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/StashHistoryTypes.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/WholeHunkPatch.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/WholeHunkPatch.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryPartialStash.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryStashQueries.cpp
)
