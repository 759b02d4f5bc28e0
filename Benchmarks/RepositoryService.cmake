# The repository service's status, working-copy diff, blame and branch listing on a large repository, against the git
# commands they run.
add_executable(RepositoryServiceBenchmark ${CMAKE_CURRENT_LIST_DIR}/RepositoryServiceBenchmark.cpp)
target_link_libraries(RepositoryServiceBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core
                      brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.RepositoryService
           COMMAND RepositoryServiceBenchmark --files=2000 --branches=50 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.RepositoryService PROPERTIES TIMEOUT 300)
endif()
