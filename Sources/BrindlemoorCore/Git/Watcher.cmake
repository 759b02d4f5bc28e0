# The repository watcher and the inotify stream under it.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Git/WatcherQueue.h
  ${BRINDLEMOOR_CORE_DIR}/Git/WatcherQueue.cpp
  ${BRINDLEMOOR_CORE_DIR}/Git/FSEventsWatcher.h
  ${BRINDLEMOOR_CORE_DIR}/Git/FSEventsWatcher.cpp
  ${BRINDLEMOOR_CORE_DIR}/Platform/FileEventStream.h
  ${BRINDLEMOOR_CORE_DIR}/Platform/FileEventStream.cpp
)
