# Undo journal engine: payload packs and fingerprints, state probes, undoable mutations, undo and
# restore, stash drops, pruning.
target_sources(BrindlemoorCore PRIVATE
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoFileSystem.h
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoFileSystem.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/JournalPack.h
  ${BRINDLEMOOR_CORE_DIR}/Undo/JournalPack.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoStateProbes.h
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoStateProbes.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoManagerEngine.h
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoEngineInternals.h
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoManagerEngine.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoMutation.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoRestore.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoStashDrops.cpp
  ${BRINDLEMOOR_CORE_DIR}/Undo/UndoPrune.cpp
)
