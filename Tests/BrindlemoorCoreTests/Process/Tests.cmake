# Tests of the process layer: spawning children, the poll loop over their pipes, time limits and signals.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SubprocessTests.cpp
)
