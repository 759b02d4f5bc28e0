# The process layer: spawning children, the poll loop over their pipes, time limits and signals.
target_sources(BrindlemoorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDescriptor.h
  ${CMAKE_CURRENT_LIST_DIR}/PipeBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PipeBuffer.h
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRun.h
  ${CMAKE_CURRENT_LIST_DIR}/Subprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Subprocess.h
)
