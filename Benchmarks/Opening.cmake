# Opening a repository in the program's real window to its first painted history rows, against
# git's first page.
add_executable(OpeningBenchmark ${CMAKE_CURRENT_LIST_DIR}/OpeningBenchmark.cpp)
target_link_libraries(OpeningBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)
add_dependencies(OpeningBenchmark Brindlemoor)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.Opening COMMAND OpeningBenchmark --commits=2000 --runs=1)
  add_test(NAME benchmark.OpeningWithBranches COMMAND OpeningBenchmark --commits=2000 --branches=50 --runs=1)
  set_tests_properties(benchmark.Opening benchmark.OpeningWithBranches PROPERTIES TIMEOUT 300)
endif()
