# The repository watcher over the file event stream.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FSEventsWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FSEventsWatcher.h
  ${CMAKE_CURRENT_LIST_DIR}/WatcherQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WatcherQueue.h
)
