include(${BRINDLEMOOR_CORE_DIR}/History/Graph.cmake)
include(${BRINDLEMOOR_CORE_DIR}/History/Queries.cmake)
