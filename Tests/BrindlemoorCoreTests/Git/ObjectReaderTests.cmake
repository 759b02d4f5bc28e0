# Common-directory coordination and the object reader, against real cat-file children.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CatFileBatchWorkerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommonDirCoordinatorTests.cpp
)
