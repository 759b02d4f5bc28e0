#pragma once
// What the stash screen's removals ask, the two drop questions, and the texts the multi-stash copies
// put on the clipboard.

#include "State/Stash/StashState.h"
#include "Support/Confirmer.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlemoor {

// The undoable drop of chosen stashes: Return drops, as the step can be undone.
[[nodiscard]] Alert dropAlert(const QList<StashInfo> &stashes);
// The permanent removal of all `count` stashes: Return keeps them.
[[nodiscard]] Alert dropAllAlert(qsizetype count);

// One line per stash, joined by line feeds: "<ref>: <message>", or the references alone.
[[nodiscard]] QString stashMessagesText(const QList<StashInfo> &stashes);
[[nodiscard]] QString stashReferencesText(const QList<StashInfo> &stashes);

} // namespace brindlemoor
