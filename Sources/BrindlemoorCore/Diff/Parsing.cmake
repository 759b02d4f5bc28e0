# fragment
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffParser.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/DiffParser.cpp
  ${BRINDLEMOOR_CORE_DIR}/Diff/CombinedDiffNormalizer.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/CombinedDiffNormalizer.cpp
  ${BRINDLEMOOR_CORE_DIR}/Diff/PatchStagingEngine.h
  ${BRINDLEMOOR_CORE_DIR}/Diff/PatchStagingEngine.cpp
)
