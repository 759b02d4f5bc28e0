# Tests of the pull-request client against loopback servers replaying each provider family.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CIStatusTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingCIStatusFetchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingDetailFetchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingPaginationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingPartsDecoderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingProviderServiceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingRemoteTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingRequestFactoryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingResponseDecoderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingWriteTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRecordsTests.cpp
)
