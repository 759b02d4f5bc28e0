# The only code of the application that touches threads and engine errors: engine calls, streams,
# tracked values and their observers, the load steps the topics share, the clock, alerts, error
# texts and the file manager.
target_sources(BrindlemoorAppState PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ArrivalOrder.h
  ${CMAKE_CURRENT_LIST_DIR}/Clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clock.h
  ${CMAKE_CURRENT_LIST_DIR}/Confirmer.h
  ${CMAKE_CURRENT_LIST_DIR}/EngineCall.h
  ${CMAKE_CURRENT_LIST_DIR}/FileManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileManager.h
  ${CMAKE_CURRENT_LIST_DIR}/ErrorText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorText.h
  ${CMAKE_CURRENT_LIST_DIR}/LoadSteps.h
  ${CMAKE_CURRENT_LIST_DIR}/OneShotEvent.h
  ${CMAKE_CURRENT_LIST_DIR}/OpeningTrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpeningTrace.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryLocating.h
  ${CMAKE_CURRENT_LIST_DIR}/StateObserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StateObserver.h
  ${CMAKE_CURRENT_LIST_DIR}/StreamPump.h
  ${CMAKE_CURRENT_LIST_DIR}/TaskHandle.h
  ${CMAKE_CURRENT_LIST_DIR}/Tracked.h
)
