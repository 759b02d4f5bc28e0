# Fetch, pull, push, remote management, pull-request checkout, parent-branch sync and push safeguards.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryRemotes.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositoryPush.cpp
  ${BRINDLEMOOR_CORE_DIR}/Repository/RepositorySafeguards.cpp
)
