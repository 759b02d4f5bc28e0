# Tests of the repository watcher over the file event stream.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FSEventsWatcherTests.cpp
)
