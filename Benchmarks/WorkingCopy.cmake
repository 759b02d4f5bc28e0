# The working-copy file list filled from a refresh of a working copy with many changed files, against
# git's own status.
add_executable(WorkingCopyBenchmark ${CMAKE_CURRENT_LIST_DIR}/WorkingCopyBenchmark.cpp)
target_link_libraries(WorkingCopyBenchmark PRIVATE BrindlemoorAppViews BrindlemoorAppState BrindlemoorCore
                      BrindlemoorStateBenchmarkSupport Qt6::Widgets brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.WorkingCopy COMMAND WorkingCopyBenchmark --files=2000 --runs=1)
  set_tests_properties(benchmark.WorkingCopy PROPERTIES TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
