#pragma once
// The questions asked before a step that is hard to take back: rewriting commits a remote already
// has, committing on a detached HEAD, opening a file that can run code and removing a worktree. The
// first asks the repository, off the GUI thread, the second reads the window's status; each shows its
// alert only when the answer calls for one, and the caller goes on only on a yes.

#include "Support/Confirmer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;

struct HistoryRewrite {
    enum class Kind { reword, interactiveRebase, fixup, rebaseOnto, resetTo, amend };

    Kind kind = Kind::amend;
    QString target; // the commit (reword, interactive rebase, fixup), the ref (rebase), the reset target

    [[nodiscard]] static HistoryRewrite amendLastCommit() { return {Kind::amend, {}}; }
    [[nodiscard]] static HistoryRewrite rebaseOnto(QString ref) { return {Kind::rebaseOnto, std::move(ref)}; }
    bool operator==(const HistoryRewrite &) const = default;
};

namespace SafetyConfirmations {

// The alert for `publishedCount` pushed commits touched (0 or 1 for the kinds that ask about one
// commit); nothing when none is.
[[nodiscard]] std::optional<Alert> rewriteAlert(const HistoryRewrite &rewrite, qint64 publishedCount);
[[nodiscard]] Alert detachedHeadAlert();
[[nodiscard]] Alert executableFileAlert(const QString &path);
[[nodiscard]] Alert worktreeRemovalAlert(const QString &folder);

// Whether opening the file could run code: a script, launcher or package by its extension (even when
// it does not exist), a regular file with an execute bit, or one whose first line starts with "#!".
[[nodiscard]] bool isPotentiallyExecutable(const QString &path);

// How a file is opened and shown in the file manager; the desktop's own in the program.
struct FileOpener {
    std::function<void(const QString &path)> open;
    std::function<void(const QString &path)> reveal;
};

// Opens the file, asking first when it could run code: Return shows it in the file manager instead.
// Without a confirmer such a file is not opened.
void openSafely(const QString &path, const std::shared_ptr<Confirmer> &confirmer, const FileOpener &opener);
// Always asks; `answered` gets true to remove.
void confirmWorktreeRemoval(const QString &folder, Confirmer &confirmer, std::function<void(bool)> answered);

// `answered` runs on the GUI thread with true to go on. Without a confirmer a question that must be
// asked is answered no; a probe that was cancelled (the window closed) is answered no as well.
void confirmRewritingPublishedHistory(AppState &state, const HistoryRewrite &rewrite,
                                      std::shared_ptr<Confirmer> confirmer, std::function<void(bool)> answered);
void confirmCommitOnDetachedHead(AppState &state, std::shared_ptr<Confirmer> confirmer,
                                 std::function<void(bool)> answered);

} // namespace SafetyConfirmations

} // namespace brindlemoor
