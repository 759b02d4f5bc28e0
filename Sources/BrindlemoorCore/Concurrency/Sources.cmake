target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/CancellationToken.h
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/CancellationToken.cpp
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/FifoMutex.h
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/FifoMutex.cpp
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/Channel.h
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/ThreadPool.h
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/ThreadPool.cpp
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/TaskGroup.h
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/TaskGroup.cpp
  ${BRINDLEMOOR_CORE_DIR}/Concurrency/ChildTasks.h
)
