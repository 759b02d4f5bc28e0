# Local store and open requests.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Settings/BrindlemoorStore.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/BrindlemoorStore.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/SqliteStatement.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/SqliteStatement.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/PathExpansion.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/PathExpansion.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/RepositoryOpenRequest.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/RepositoryOpenRequest.cpp
  ${BRINDLEMOOR_CORE_DIR}/Settings/CommandLineLauncher.h
  ${BRINDLEMOOR_CORE_DIR}/Settings/CommandLineLauncher.cpp
)
