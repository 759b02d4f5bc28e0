# The history table: opening and reloading to the first painted rows against git's first page, a
# screenful deep in the whole history against one near its top, and the memory a loaded row holds.
add_executable(HistoryTableBenchmark ${CMAKE_CURRENT_LIST_DIR}/HistoryTableBenchmark.cpp)
target_link_libraries(HistoryTableBenchmark PRIVATE BrindlemoorAppViews BrindlemoorAppState BrindlemoorCore
                                                    BrindlemoorStateBenchmarkSupport Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.HistoryTable
           COMMAND HistoryTableBenchmark --commits=2000 --runs=1 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.HistoryTable PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
