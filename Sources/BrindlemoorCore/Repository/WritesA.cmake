# The repository service's staging, conflict-side, line-staging, discard and commit writes.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryWriteSupport.h
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryWriteSupport.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryStaging.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryCommits.cpp
)
