# Setting up the repository watcher's inotify watches over a large worktree, against a plain walk.
add_executable(WatcherBenchmark ${CMAKE_CURRENT_LIST_DIR}/WatcherBenchmark.cpp)
target_link_libraries(WatcherBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Watcher
           COMMAND WatcherBenchmark --folders=500 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.Watcher PROPERTIES TIMEOUT 300)
endif()
