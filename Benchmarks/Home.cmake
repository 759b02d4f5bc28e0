# The repositories home with many bookmarks: the first paint and one filter keystroke, and the
# summaries of many repositories refreshed while the GUI thread keeps painting.
add_executable(HomeBenchmark ${CMAKE_CURRENT_LIST_DIR}/HomeBenchmark.cpp)
target_link_libraries(HomeBenchmark PRIVATE BrindlemoorAppViews BrindlemoorAppState BrindlemoorCore
                      BrindlemoorStateBenchmarkSupport Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Home COMMAND HomeBenchmark --bookmarks=200 --repos=8 --runs=1 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.Home PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
