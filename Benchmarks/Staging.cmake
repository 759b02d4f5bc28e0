# Staging a long list of changed files as the program does, against git add -A of the same files.
add_executable(StagingBenchmark ${CMAKE_CURRENT_LIST_DIR}/StagingBenchmark.cpp)
target_link_libraries(StagingBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Staging COMMAND StagingBenchmark --files=2000 --rounds=1 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.Staging PROPERTIES TIMEOUT 300)
endif()
