# The converter of pull-request text to styled spans, on nested and on flat emphasis.
add_executable(MarkdownBenchmark ${CMAKE_CURRENT_LIST_DIR}/MarkdownBenchmark.cpp)
target_link_libraries(MarkdownBenchmark PRIVATE BrindlemoorAppViews BrindlemoorBenchmarkSupport Qt6::Widgets
                      brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Markdown COMMAND MarkdownBenchmark --megabytes=0.125 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.Markdown PROPERTIES TIMEOUT 300)
endif()
