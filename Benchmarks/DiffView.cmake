# The unified diff view on a diff of many lines in one file and one of many files: first screen
# against the parse, a deep screen against a shallow one, and the memory the view keeps.
add_executable(DiffViewBenchmark ${CMAKE_CURRENT_LIST_DIR}/DiffViewBenchmark.cpp)
target_link_libraries(DiffViewBenchmark PRIVATE BrindlemoorAppViews BrindlemoorCore BrindlemoorBenchmarkSupport
                                                Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.DiffView
           COMMAND DiffViewBenchmark --lines=20000 --files=500 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.DiffView PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
