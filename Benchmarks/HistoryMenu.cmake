# The history's context menu built for a commit that every one of many branches and tags points at,
# in a window whose state has read them all.
add_executable(HistoryMenuBenchmark ${CMAKE_CURRENT_LIST_DIR}/HistoryMenuBenchmark.cpp)
target_link_libraries(HistoryMenuBenchmark PRIVATE BrindlemoorAppViews BrindlemoorAppState BrindlemoorCore
                      BrindlemoorStateBenchmarkSupport Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.HistoryMenu COMMAND HistoryMenuBenchmark --refs=200 --runs=5)
  set_tests_properties(benchmark.HistoryMenu PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
