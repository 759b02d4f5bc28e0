# Tests of the window state object: its accessor rule and stored settings, construction and start-up,
# preferences, the automatic fetch, activities, the action path and the transcript mirror.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StateTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StateTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/AppStateAccessorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateActionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateActivitiesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateAutoFetchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateConstructionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStatePreferencesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppStateTranscriptTests.cpp
)
