# Branch rename and checkouts, tags, cherry-pick and revert, ignore files, archive and undo on real repositories.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RefsExtraFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryCheckoutsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryTagsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryPicksTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryIgnoreTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryArchiveTests.cpp
)
