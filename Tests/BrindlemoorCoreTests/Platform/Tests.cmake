# Tests of our own layers in place of the desktop services: paths, logging and its store, user defaults, file events,
# the web client, the keyring, hashing, the trash; and the allocator's settings.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AllocatorTuningTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorLogTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileEventStreamTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpClientTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeychainTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnDemandLibraryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathBytesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sha256Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrashTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDefaultsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebOriginTests.cpp
)
