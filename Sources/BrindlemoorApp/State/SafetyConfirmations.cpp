/*
 * Puts a question to the user before a hard-to-undo or code-running step and hands back the
 * answer. Questions about the repository go through probeThenAsk, which runs a probe on the push
 * safeguards as an engine call, turns its result into an optional alert and lets `ask` present it.
 * Opening a file and removing a worktree need no probe and go straight to the confirmer. The alert
 * builders are separate from the flow, and the two are tied by button positions: index 0 is the
 * yes for the rewrite, detached HEAD and worktree alerts, while the file alert has its own order,
 * read by openSafely.
 */
#include "State/SafetyConfirmations.h"

#include "State/AppState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"

#include "Repository/GitRepositoryService.h"
#include "Repository/RefNames.h"
#include "Support/EngineCall.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace brindlemoor::SafetyConfirmations {

namespace {

QString shortened(const QString &id)
{
    // Seven characters are a usual short form of a commit id; a shorter string comes back whole.
    return id.left(7);
}

QString openingWords(const HistoryRewrite &rewrite)
{
    using Kind = HistoryRewrite::Kind;
    // There is no default case, so a compiler that checks enum switches can point here when a kind
    // is added. The words must read on into closingClause, which supplies the verb.
    switch (rewrite.kind) {
    case Kind::reword:
        return QStringLiteral("Rewording ") + shortened(rewrite.target);
    case Kind::interactiveRebase:
        return QStringLiteral("This interactive rebase");
    case Kind::fixup:
        return QStringLiteral("Fixing up ") + shortened(rewrite.target);
    case Kind::rebaseOnto:
        return QStringLiteral("Rebasing onto ") + displayRefName(rewrite.target);
    // The length decides: a target of 40 or 64 characters is cut to 7, while "main", with 4, goes
    // through displayRefName.
    case Kind::resetTo:
        // A full commit id, SHA-1 or SHA-256, is shortened; a ref is shown whole.
        return QStringLiteral("Resetting to ")
            + (rewrite.target.size() == 40 || rewrite.target.size() == 64 ? shortened(rewrite.target)
                                                                         : displayRefName(rewrite.target));
    case Kind::amend:
        return QStringLiteral("Amending the last commit");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString closingClause(const HistoryRewrite &rewrite, qint64 count)
{
    using Kind = HistoryRewrite::Kind;
    // Rebase and reset can name a number because publishedCount really counts commits for them: 1
    // gives "a commit that is", 3 gives "3 commits that are".
    if (rewrite.kind == Kind::rebaseOnto)
        return count == 1 ? QStringLiteral("rewrites a commit that is already pushed")
                          : QStringLiteral("rewrites %1 commits that are already pushed").arg(count);
    if (rewrite.kind == Kind::resetTo)
        return count == 1 ? QStringLiteral("removes a commit that is already pushed")
                          : QStringLiteral("removes %1 commits that are already pushed").arg(count);
    // The remaining kinds carry just 0 or 1 from a yes-or-no check, which is no count of the
    // commits rewritten, so no number is shown.
    return QStringLiteral("rewrites commits that are already pushed");
}

// How many pushed commits the rewrite touches; the single-commit kinds answer 0 or 1.
qint64 publishedCount(const PushSafeguards &safeguards, const HistoryRewrite &rewrite, const CancellationToken &token)
{
    using Kind = HistoryRewrite::Kind;
    switch (rewrite.kind) {
    case Kind::rebaseOnto:
    case Kind::resetTo:
        return safeguards.publishedCommitCount(rewrite.target, token);
    case Kind::amend:
        // An amend carries no target, as amendLastCommit leaves it empty, so HEAD stands for the
        // commit being replaced.
        return safeguards.isCommitPublished(QStringLiteral("HEAD"), token) ? 1 : 0;
    case Kind::reword:
    case Kind::interactiveRebase:
    case Kind::fixup:
        return safeguards.isCommitPublished(rewrite.target, token) ? 1 : 0;
    }
    return 0;
}

// Asks the alert when there is one; the first button is the only yes.
void ask(const std::optional<Alert> &alert, const std::shared_ptr<Confirmer> &confirmer,
         const std::function<void(bool)> &answered)
{
    // No alert means there is nothing to warn about, which is a yes even without a confirmer. This
    // test must therefore come before the confirmer's.
    if (!alert) {
        answered(true);
        return;
    }
    if (!confirmer) {
        answered(false);
        return;
    }
    confirmer->present(*alert, [answered](int button) { answered(button == 0); });
}

// `Probe` takes the safeguards and a token and runs inside the engine call; `MakeAlert` takes the
// probe's result and returns an optional alert. The result type is left to the probe: a count for
// rewrites, a bool for the detached HEAD.
template <class Probe, class MakeAlert>
void probeThenAsk(AppState &state, Probe probe, MakeAlert makeAlert, std::shared_ptr<Confirmer> confirmer,
                  std::function<void(bool)> answered)
{
    const std::shared_ptr<GitRepositoryService> service = state.session().activeService.get();
    if (!service) {
        // With no open repository there is nothing to probe, so the caller goes on unasked.
        answered(true);
        return;
    }
    // The job holds the service by shared pointer, so the safeguards it reads stay valid if the
    // window lets go of the service meanwhile.
    EngineCall::start(
        &state, [service, probe](const CancellationToken &token) { return probe(service->safeguards(), token); },
        [makeAlert, confirmer, answered](const auto &outcome) {
            // No result, from an error as much as from a cancelled probe, is a no: the step
            // doesn't go ahead on an unknown state.
            if (!outcome.value) {
                answered(false);
                return;
            }
            ask(makeAlert(*outcome.value), confirmer, answered);
        });
}

} // namespace

std::optional<Alert> rewriteAlert(const HistoryRewrite &rewrite, qint64 publishedCount)
{
    // Zero pushed commits means that the rewrite stays local and needs no question.
    if (publishedCount <= 0)
        return std::nullopt;
    Alert alert = proceedOrCancel(QStringLiteral("Rewrite Pushed History"), ReturnKey::cancels);
    // The two parts form one sentence: a reset to a full commit id with 2 pushed commits reads
    // "Resetting to 1a2b3c4 removes 2 commits that are already pushed."
    alert.message = openingWords(rewrite) + QLatin1Char(' ') + closingClause(rewrite, publishedCount)
        + QLatin1Char('.');
    alert.informativeText = QStringLiteral(
        "The pushed commits get new IDs (or disappear from this branch). Publishing the result needs a force push, "
        "and anyone who already pulled them has to reconcile their copy. Continue only if nobody else builds on "
        "this branch.");
    // Marks the proceeding button, the same index that `ask` takes as the yes.
    alert.destructiveButton = 0;
    return alert;
}

Alert detachedHeadAlert()
{
    Alert alert = proceedOrCancel(QStringLiteral("Commit Anyway"), ReturnKey::cancels);
    alert.message = QStringLiteral("You are not on a branch (detached HEAD).");
    alert.informativeText = QStringLiteral(
        "The new commit will not belong to any branch. As soon as you check out something else it is only reachable "
        "through the reflog and Git may eventually delete it. Create a branch first to keep it safe.");
    alert.destructiveButton = 0;
    return alert;
}

Alert executableFileAlert(const QString &path)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("” can run code when opened.");
    alert.informativeText = QStringLiteral(
        "Scripts, programs and desktop launchers from a cloned repository run with your permissions, and Linux "
        "does not check where they came from. Only open it if you trust where this repository came from.");
    // The order is a contract with openSafely, which reads 0 as reveal and 1 as open. Reordering
    // the buttons here without changing it there would open files on the wrong press.
    alert.buttons = {QStringLiteral("Show in File Manager"), QStringLiteral("Open Anyway"), QStringLiteral("Cancel")};
    // Return lands on the choice that runs nothing.
    alert.defaultButton = 0;
    alert.cancelButton = 2;
    alert.destructiveButton = 1;
    return alert;
}

Alert worktreeRemovalAlert(const QString &folder)
{
    // Cleaning drops a trailing slash, without which the title would lose its name: QFileInfo
    // gives an empty fileName for "/work/tree/" but "tree" for "/work/tree".
    const QString path = QDir::cleanPath(folder);
    Alert alert = proceedOrCancel(QStringLiteral("Remove Worktree"), ReturnKey::cancels);
    alert.message = QStringLiteral("Remove worktree “") + QFileInfo(path).fileName() + QStringLiteral("”?");
    alert.informativeText = path + QStringLiteral(
        "\n\nThe worktree directory is deleted from disk, including ignored files that Git does not track (for "
        "example .env files, local databases, build caches). They cannot be restored, not even with Undo. Commits "
        "and branches are not affected.");
    alert.destructiveButton = 0;
    return alert;
}

bool isPotentiallyExecutable(const QString &path)
{
    static const QSet<QString> executableExtensions{
        QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("sh"),  QStringLiteral("bash"),
        QStringLiteral("zsh"),     QStringLiteral("py"),       QStringLiteral("pl"),  QStringLiteral("rb"),
        QStringLiteral("run"),     QStringLiteral("bin"),      QStringLiteral("jar"), QStringLiteral("deb"),
        QStringLiteral("exe"),
    };
    const QFileInfo info(path);
    // suffix() is the part after the last dot and is lowercased first, so "Setup.SH" matches "sh"
    // and "notes.sh.txt" does not. This comes before the existence test, so a name alone can be
    // enough.
    if (executableExtensions.contains(info.suffix().toLower()))
        return true;
    // Directories must leave here, because they usually carry execute bits and would match the
    // permission test below.
    if (!info.exists() || !info.isFile())
        return false;
    // One bit is enough, whoever it belongs to, even if the current user could not run the file
    // through it.
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        return true;
    // A script without an extension or bit still runs when a launcher hands it to its interpreter.
    QFile file(path);
    // A file that can't be opened, or has fewer than two bytes, doesn't match and counts as not
    // executable.
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

FileOpener FileOpener::desktop(AppState &state)
{
    // The opener can be copied into an alert's callback and outlive the window, so it holds a
    // guarded pointer and revealing does nothing once the window is gone. Opening needs no window.
    const QPointer<AppState> window(&state);
    return {[](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
            [window](const QString &path) {
                if (window)
                    window->integrations().revealInFileManager(path);
            }};
}

void openSafely(const QString &path, const std::shared_ptr<Confirmer> &confirmer, const FileOpener &opener)
{
    if (!isPotentiallyExecutable(path)) {
        opener.open(path);
        return;
    }
    // With nobody to ask, the file is neither opened nor revealed.
    if (!confirmer)
        return;
    // Path and opener are captured by value because the alert may be answered after this function
    // has returned. Cancel, index 2, matches neither branch and does nothing.
    confirmer->present(executableFileAlert(path), [path, opener](int button) {
        if (button == 0)
            opener.reveal(path);
        else if (button == 1)
            opener.open(path);
    });
}

// Takes the confirmer by reference, so unlike the other questions this one has no path for a
// missing confirmer.
void confirmWorktreeRemoval(const QString &folder, Confirmer &confirmer, std::function<void(bool)> answered)
{
    confirmer.present(worktreeRemovalAlert(folder), [answered = std::move(answered)](int button) {
        answered(button == 0);
    });
}

void confirmRewritingPublishedHistory(AppState &state, const HistoryRewrite &rewrite,
                                      std::shared_ptr<Confirmer> confirmer, std::function<void(bool)> answered)
{
    // Both lambdas copy `rewrite`, since they run after the caller's reference may have ended. A
    // rebase with 3 pushed commits gives count 3 and an alert; count 0 gives no alert and an
    // immediate yes.
    probeThenAsk(
        state,
        [rewrite](const PushSafeguards &safeguards, const CancellationToken &token) {
            return publishedCount(safeguards, rewrite, token);
        },
        [rewrite](qint64 count) { return rewriteAlert(rewrite, count); }, std::move(confirmer), std::move(answered));
}

void confirmCommitOnDetachedHead(AppState &state, std::shared_ptr<Confirmer> confirmer,
                                 std::function<void(bool)> answered)
{
    // git is asked now: HEAD may have moved since the last refresh, or there may have been none yet.
    probeThenAsk(
        state, [](const PushSafeguards &safeguards, const CancellationToken &token) { return safeguards.isDetachedHead(token); },
        [](bool detached) { return detached ? std::optional<Alert>(detachedHeadAlert()) : std::nullopt; },
        std::move(confirmer), std::move(answered));
}

} // namespace brindlemoor::SafetyConfirmations
