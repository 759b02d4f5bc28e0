# Start-up to the first painted window, against an empty Qt Widgets window.
target_sources(BrindlemoorBenchmarkSupport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgramWindow.h
                                                   ${CMAKE_CURRENT_LIST_DIR}/ProgramWindow.cpp)

add_executable(ColdStartBaseline ${CMAKE_CURRENT_LIST_DIR}/ColdStartBaseline.cpp)
target_link_libraries(ColdStartBaseline PRIVATE Qt6::Widgets brindlemoor_warnings)

add_executable(ColdStartBenchmark ${CMAKE_CURRENT_LIST_DIR}/ColdStartBenchmark.cpp)
target_link_libraries(ColdStartBenchmark PRIVATE BrindlemoorBenchmarkSupport Qt6::Core brindlemoor_warnings)
add_dependencies(ColdStartBenchmark Brindlemoor ColdStartBaseline)

if(BRINDLEMOOR_BUILD_TESTS)
  add_test(NAME benchmark.ColdStart COMMAND ColdStartBenchmark --benchmark_min_time=0.01)
  set_tests_properties(benchmark.ColdStart PROPERTIES TIMEOUT 300)
endif()
