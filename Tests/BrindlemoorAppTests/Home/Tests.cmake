# Tests of the repositories home over a real store and real repositories, its screens rendered to the
# screens folder.
target_sources(BrindlemoorAppTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RepositoriesHomeViewTests.cpp
)
