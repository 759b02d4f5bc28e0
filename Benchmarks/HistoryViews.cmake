# The blame and file-history sheets: blame to its first painted rows against git's porcelain blame,
# file history to its first rows against git's first page of the same log, and a screenful of the
# blame scrolled at its end against one at its start.
add_executable(HistoryViewsBenchmark ${CMAKE_CURRENT_LIST_DIR}/HistoryViewsBenchmark.cpp)
target_link_libraries(HistoryViewsBenchmark PRIVATE BrindlemoorAppViews BrindlemoorAppState BrindlemoorCore
                                                    BrindlemoorStateBenchmarkSupport Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.HistoryViews
           COMMAND HistoryViewsBenchmark --lines=400 --blame-commits=40 --history-commits=100 --runs=1
                   --benchmark_min_time=0.01)
  set_tests_properties(benchmark.HistoryViews PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
