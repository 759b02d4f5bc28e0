# Syntax highlighting throughput per language family, and fuzzy matching over many paths.
add_executable(HighlightBenchmark ${CMAKE_CURRENT_LIST_DIR}/HighlightBenchmark.cpp)
target_link_libraries(HighlightBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

add_executable(FuzzyMatchBenchmark ${CMAKE_CURRENT_LIST_DIR}/FuzzyMatchBenchmark.cpp)
target_link_libraries(FuzzyMatchBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Highlight
           COMMAND HighlightBenchmark --megabytes=0.2 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.Highlight PROPERTIES TIMEOUT 300)
  add_test(NAME benchmark.FuzzyMatch
           COMMAND FuzzyMatchBenchmark --paths=2000 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.FuzzyMatch PROPERTIES TIMEOUT 300)
endif()
