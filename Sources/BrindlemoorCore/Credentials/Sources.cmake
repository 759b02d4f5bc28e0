# Credentials and service accounts: prompt parser, automatic answers, transport policy, the keyring
# helper, the hosting-service accounts and their web API.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AskpassCredentialResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AskpassCredentialResolver.h
  ${CMAKE_CURRENT_LIST_DIR}/AskpassPrompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AskpassPrompt.h
  ${CMAKE_CURRENT_LIST_DIR}/CredentialTransportPolicy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CredentialTransportPolicy.h
  ${CMAKE_CURRENT_LIST_DIR}/GitCredentialAccount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GitCredentialAccount.h
  ${CMAKE_CURRENT_LIST_DIR}/KeychainHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeychainHelper.h
  ${CMAKE_CURRENT_LIST_DIR}/RemoteRepositoryClone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteRepositoryCreation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteRepositoryListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SSHPublicKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountOverview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAPIRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAPIRequests.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccount.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountAPI.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountsPersistence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountsPersistence.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceHosts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceHosts.h
)
