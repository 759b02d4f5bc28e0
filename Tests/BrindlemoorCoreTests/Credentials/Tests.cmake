# Tests of credentials and service accounts: the prompt parser, automatic answers, the keyring
# against the real Secret Service, accounts and their web API against loopback servers.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AskpassCredentialResolverTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AskpassPromptTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeychainHelperTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountAPITests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceAccountTests.cpp
)
