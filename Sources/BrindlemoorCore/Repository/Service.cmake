# The repository service: lifecycle, status and counts, listings, commit/tree/blob reads, diffs,
# branch marks and identity, with its pure output parsers and the rev-list count cache.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/StashInfo.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryTypes.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryTypes.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RevListCountCache.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/RevListCountCache.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryParsers.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryParsers.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/GitRepositoryService.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/GitRepositoryService.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryStatus.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryListings.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryReads.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryDiffs.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryMarks.cpp
)
include(${BRINDLEMOOR_CORE_DIR}/Repository/WritesA.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Repository/WritesB.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Repository/StashHistory.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Repository/Remotes.cmake)
include(${BRINDLEMOOR_CORE_DIR}/Repository/RefsExtra.cmake)
