# How the test and benchmark programs are compiled. The program's own targets keep full debug
# information; these carry line tables only (enough for a backtrace with file and line), and the tests'
# own code is optimised less (-O1; the engine and application code they test keeps -O2, and the
# benchmarks keep -O2 throughout). Together that saves about a third of each test file's compile time
# and three quarters of each test object's size. Whoever steps through a test turns
# BRINDLEMOOR_LIGHT_TEST_DEBUG_INFO off.
option(BRINDLEMOOR_LIGHT_TEST_DEBUG_INFO "Line tables only (-g1) for test and benchmark programs" ON)
# The test command turns this on for the engine and the application too: a build with every test and
# benchmark program then takes about half the disk (full debug information made 5 GB), and a backtrace
# still names file and line.
option(BRINDLEMOOR_LIGHT_DEBUG_INFO "Line tables only (-g1) for every target" OFF)
if(BRINDLEMOOR_LIGHT_DEBUG_INFO)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

# Applies the above to every executable and static library defined in the calling folder (its included
# fragments too), so a new test or benchmark program needs no line of its own. OPTIMIZE_LESS: the
# folder's programs are tests, not benchmarks.
function(brindlemoor_compile_as_test_programs)
  cmake_parse_arguments(PARSE_ARGV 0 arg "OPTIMIZE_LESS" "" "")
  get_property(targets DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT (type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY"))
      continue()
    endif()
    # These come after the build type's -O2 -g, so they win.
    if(BRINDLEMOOR_LIGHT_TEST_DEBUG_INFO)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
    endif()
    if(arg_OPTIMIZE_LESS)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
    endif()
  endforeach()
endfunction()
