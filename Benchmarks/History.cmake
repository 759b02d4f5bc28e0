# The history log streamer with graph lanes against git printing the same log, on a synthetic
# history of many commits and on one thousands of lanes wide; also the peak memory of paging through
# all of it and the memory each row kept costs.
add_executable(HistoryBenchmark ${CMAKE_CURRENT_LIST_DIR}/HistoryBenchmark.cpp)
target_link_libraries(HistoryBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.History
           COMMAND HistoryBenchmark --commits=2000 --wide-commits=2000 --wide-branches=300 --page-size=256
                   --benchmark_min_time=0.01)
  set_tests_properties(benchmark.History PROPERTIES TIMEOUT 300)
endif()
