# The object reader's long-lived cat-file child against one git process per blob.
add_executable(ObjectReaderBenchmark ${CMAKE_CURRENT_LIST_DIR}/ObjectReaderBenchmark.cpp)
target_link_libraries(ObjectReaderBenchmark PRIVATE BrindlemoorCore BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.ObjectReader
           COMMAND ObjectReaderBenchmark --blobs=20 --benchmark_min_time=0.01)
  set_tests_properties(benchmark.ObjectReader PROPERTIES TIMEOUT 300)
endif()
