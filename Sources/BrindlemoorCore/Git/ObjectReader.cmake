# Common-directory coordination and the long-lived object reader.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Git/CatFileBatchWorker.h
  ${BRINDLEMOOR_CORE_DIR}/Git/CatFileBatchWorker.cpp
  ${BRINDLEMOOR_CORE_DIR}/Git/CommonDirCoordinator.h
  ${BRINDLEMOOR_CORE_DIR}/Git/CommonDirCoordinator.cpp
)
