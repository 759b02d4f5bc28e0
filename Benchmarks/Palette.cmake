# The command palette over many indexed repositories and branches: opening it, and one keystroke of
# its search (filtered and painted again).
add_executable(PaletteBenchmark ${CMAKE_CURRENT_LIST_DIR}/PaletteBenchmark.cpp)
target_link_libraries(PaletteBenchmark PRIVATE BrindlemoorAppViews BrindlemoorAppState BrindlemoorCore
                      BrindlemoorStateBenchmarkSupport Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Palette COMMAND PaletteBenchmark --entries=400 --runs=1 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.Palette PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
