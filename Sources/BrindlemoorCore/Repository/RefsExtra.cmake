# Branch rename and checkouts, tags, cherry-pick and revert, ignore-file edits, archive export and
# undo forwarding of the repository service.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryCheckouts.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryTags.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryPicks.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/IgnoreFileAppend.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/IgnoreFileAppend.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryIgnore.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryArchive.cpp
)
