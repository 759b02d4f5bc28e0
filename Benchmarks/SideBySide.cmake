# The side-by-side diff model, word highlights included, over many facing line pairs.
add_executable(SideBySideBenchmark ${CMAKE_CURRENT_LIST_DIR}/SideBySideBenchmark.cpp)
target_link_libraries(SideBySideBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.SideBySide
           COMMAND SideBySideBenchmark --pairs=500 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.SideBySide PROPERTIES TIMEOUT 300)
endif()
