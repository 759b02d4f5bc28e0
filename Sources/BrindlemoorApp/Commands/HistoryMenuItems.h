#pragma once
// What the history's context menu offers for one commit: checkout, cherry-pick and revert, the
// rewrites of the current branch from it, a branch or tag at it, the resets of the current branch to
// it, the export of its files and the copies of its id and subject. Each entry carries what its
// command acts on and whether it can run now; the menu builds its items from these.

#include <QList>
#include <QString>

namespace brindlemoor {

class AppState;
struct CommitRecord;
enum class ResetMode;

struct HistoryMenuEntry {
    enum class Command {
        separator,
        checkoutDetached,  // payload: the full commit id, as for every command down to reset
        cherryPick,
        revert,
        fixup,
        reword,
        interactiveRebase,
        createBranch,
        createTag,
        resetMenu,         // opens the entries marked `inSubmenu` that follow it
        reset,             // with `resetMode`
        exportArchive,
        copyText,          // payload: the text to copy
    };
    Command command = Command::separator;
    QString title;
    QString payload;
    ResetMode resetMode{};
    bool enabled = true;
    bool inSubmenu = false;
    bool operator==(const HistoryMenuEntry &) const = default;
};

// The entries for the commit as the state is now, top to bottom.
[[nodiscard]] QList<HistoryMenuEntry> historyMenuEntries(const CommitRecord &commit, const AppState &state);

} // namespace brindlemoor
