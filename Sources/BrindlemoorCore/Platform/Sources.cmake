# Our own layers in place of the desktop services: paths, logging and its store, user defaults, file events,
# the web client and where credentials may travel on the web, the keyring, hashing, the trash.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppPaths.h
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrindlemoorLog.h
  ${CMAKE_CURRENT_LIST_DIR}/FileEventStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileEventStream.h
  ${CMAKE_CURRENT_LIST_DIR}/FileSystemError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSystemError.h
  ${CMAKE_CURRENT_LIST_DIR}/FilePaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilePaths.h
  ${CMAKE_CURRENT_LIST_DIR}/HttpClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpClient.h
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keychain.h
  ${CMAKE_CURRENT_LIST_DIR}/LogStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogStore.h
  ${CMAKE_CURRENT_LIST_DIR}/OnDemandLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnDemandLibrary.h
  ${CMAKE_CURRENT_LIST_DIR}/PathBytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathBytes.h
  ${CMAKE_CURRENT_LIST_DIR}/Sha256.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sha256.h
  ${CMAKE_CURRENT_LIST_DIR}/Trash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trash.h
  ${CMAKE_CURRENT_LIST_DIR}/UserDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDefaults.h
  ${CMAKE_CURRENT_LIST_DIR}/WebOrigin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebOrigin.h
  ${CMAKE_CURRENT_LIST_DIR}/AllocatorTuning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AllocatorTuning.h
)
