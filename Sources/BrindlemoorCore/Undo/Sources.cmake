# Undo journal records.
