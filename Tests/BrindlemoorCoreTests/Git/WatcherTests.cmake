# Repository watcher: filtering and debounce on a hand-driven queue, and real inotify events.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FSEventsWatcherTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileEventStreamTests.cpp
)
