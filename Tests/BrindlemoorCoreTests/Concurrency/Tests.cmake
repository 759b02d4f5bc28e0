# Tests of cancellation, the FIFO lock, channels and streams, task groups and the thread pools.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConcurrencyTests.cpp
)
