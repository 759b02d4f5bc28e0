# Parsing a large unified diff against the time git takes to print it.
add_executable(DiffParseBenchmark ${CMAKE_CURRENT_LIST_DIR}/DiffParseBenchmark.cpp)
target_link_libraries(DiffParseBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.DiffParse
           COMMAND DiffParseBenchmark --megabytes=2 --benchmark_min_time=0.01)
  # Qt warnings while the repository is built mean a broken format string.
  set_tests_properties(benchmark.DiffParse PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "QString::arg")
endif()
