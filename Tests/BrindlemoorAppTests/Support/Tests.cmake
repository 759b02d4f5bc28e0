# Tests of the application's support layer: tracked values and observers, engine calls, streams,
# error texts and the system clock.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ClockTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineCallTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackedTests.cpp
)
