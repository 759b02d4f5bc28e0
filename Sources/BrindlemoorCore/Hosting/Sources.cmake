# The pull-request client of the hosting providers: remote detection, requests and transport, pagination,
# the neutral records, the decoding of each provider's replies, and the list, detail, CI and write operations.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CIStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CIStatus.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingCIStatusFetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingDetailFetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingEndpoints.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingErrors.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingJson.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingPagination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingPagination.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingProviderService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingProviderService.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingRemote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingRemote.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingRequestFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingRequestFactory.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingResponseDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingResponseDecoder.h
  ${CMAKE_CURRENT_LIST_DIR}/HostingResponseDecoderChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingResponseDecoderDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingWireRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostingWireRecords.h
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PullRequestRecords.h
)
