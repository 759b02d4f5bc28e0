# Fetch, pull, push, remotes, pull-request checkout and parent-branch sync against local bare remotes.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryRemotesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryPushTests.cpp
)
