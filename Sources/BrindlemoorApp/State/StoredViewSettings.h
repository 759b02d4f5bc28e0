#pragma once
// The view settings a window keeps in the user defaults rather than in the preferences record: the
// six history toggles and the three diff settings. Read when a window's state object is built;
// values that cannot be read leave the defaults in place and are never rewritten.

#include "Diff/SideBySideDiffModel.h"
#include "History/DiffOptions.h"
#include "Platform/UserDefaults.h"
#include "State/AppStateTypes.h"

#include <optional>

namespace brindlemoor {

namespace StoredViewSettings {

inline const QString showGraphKey = QStringLiteral("brindlemoor.history.showGraph");
inline const QString firstParentOnlyKey = QStringLiteral("brindlemoor.history.firstParentOnly");
inline const QString allBranchesKey = QStringLiteral("brindlemoor.history.allBranches");
inline const QString sortByDateKey = QStringLiteral("brindlemoor.history.sortByDate");
inline const QString groupByKey = QStringLiteral("brindlemoor.history.groupBy");
inline const QString compactRowsKey = QStringLiteral("brindlemoor.history.compactRows");
inline const QString diffContextKey = QStringLiteral("BrindlemoorDiffContextLines");
inline const QString diffWhitespaceKey = QStringLiteral("BrindlemoorDiffWhitespaceMode");
inline const QString diffLayoutKey = QStringLiteral("BrindlemoorDiffLayoutMode");

// A flag is present when the key holds any value, read the way the defaults read a flag ("false",
// "0" and the empty text are false).
[[nodiscard]] std::optional<bool> storedFlag(const UserDefaults &defaults, const QString &key);
// Only one of the four grouping titles, exactly.
[[nodiscard]] std::optional<HistoryGroupBy> storedGroupBy(const UserDefaults &defaults);

// Three lines unless the key holds 3, 8, 25 or -1.
[[nodiscard]] DiffContextSize storedDiffContextSize(const UserDefaults &defaults);
// Show all unless the key holds "ignoreAmount" or "ignoreAll".
[[nodiscard]] DiffWhitespaceMode storedDiffWhitespaceMode(const UserDefaults &defaults);
// Unified unless the key holds "sideBySide".
[[nodiscard]] DiffLayoutMode storedDiffLayoutMode(const UserDefaults &defaults);

void storeDiffContextSize(UserDefaults &defaults, DiffContextSize size);
void storeDiffWhitespaceMode(UserDefaults &defaults, DiffWhitespaceMode mode);
void storeDiffLayoutMode(UserDefaults &defaults, DiffLayoutMode mode);

} // namespace StoredViewSettings

} // namespace brindlemoor
