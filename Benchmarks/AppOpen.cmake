# Opening a repository in a window's state object and a refresh that finds nothing new, against the
# git commands behind them.
add_executable(AppOpenBenchmark ${CMAKE_CURRENT_LIST_DIR}/AppOpenBenchmark.cpp)
target_link_libraries(AppOpenBenchmark PRIVATE BrindlemoorAppState BrindlemoorCore BrindlemoorStateBenchmarkSupport Qt6::Core
                      brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.AppOpen
           COMMAND AppOpenBenchmark --files=2000 --changed=400 --commits=2000 --runs=1)
  set_tests_properties(benchmark.AppOpen PROPERTIES TIMEOUT 300)
endif()
