# Cancellation, the FIFO lock, channels and streams, task groups and the thread pools.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CancellationToken.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CancellationToken.h
  ${CMAKE_CURRENT_LIST_DIR}/Channel.h
  ${CMAKE_CURRENT_LIST_DIR}/ChildTasks.h
  ${CMAKE_CURRENT_LIST_DIR}/EngineError.h
  ${CMAKE_CURRENT_LIST_DIR}/FifoMutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FifoMutex.h
  ${CMAKE_CURRENT_LIST_DIR}/Stream.h
  ${CMAKE_CURRENT_LIST_DIR}/TaskGroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskGroup.h
  ${CMAKE_CURRENT_LIST_DIR}/ThreadPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadPool.h
)
