/*
 * Reads the branch list with its marks and runs the commands that create, switch, delete, rename,
 * integrate and reset branches. Listing joins one for-each-ref run with three mark reads started
 * as child tasks. Pinned and archived marks are values in git's config, written under the mutation
 * lock and not journaled. The other writes check their arguments first, describe in an
 * UndoableMutationRequest what undo will need, and pass it with the git arguments to
 * journaledWrite. Merge and rebase share integrate, which, like a hard reset, works out the files
 * at stake before the command runs.
 */
#include "Repository/RepositoryBranches.h"

#include "Concurrency/ChildTasks.h"
#include "Git/GitOutputParsers.h"
#include "Repository/RepositoryCore.h"
#include "Repository/RefNames.h"
#include "Repository/RepositoryParsers.h"
#include "Repository/RepositoryStatus.h"
#include "Text/RawValues.h"

#include <QDateTime>

#include <algorithm>

namespace brindlemoor {

namespace {

// Each key holds one value per marked branch, so reading asks for all values and unmarking removes
// by value.
const QString pinnedKey = QStringLiteral("brindlemoor.pinned");
const QString archivedKey = QStringLiteral("brindlemoor.archived");

// Requests name refs in full, so a tag with the same short name cannot be meant instead.
QString headsRef(const QString &name)
{
    return QStringLiteral("refs/heads/") + name;
}

// Sorted and without repeats, as the journal wants its file list.
QStringList sortedFiles(QStringList files)
{
    files.removeDuplicates();
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// The raw values are the very options given to "git reset", so changing one changes the command as
// well as the undo label.
QString rawValue(ResetMode mode)
{
    switch (mode) {
    case ResetMode::soft:
        return QStringLiteral("--soft");
    case ResetMode::mixed:
        return QStringLiteral("--mixed");
    case ResetMode::hard:
        break;
    }
    return QStringLiteral("--hard");
}

std::optional<ResetMode> resetModeFromRawValue(const QString &raw)
{
    return caseWithRawValue({ResetMode::soft, ResetMode::mixed, ResetMode::hard}, raw);
}

QList<BranchInfo> RepositoryBranches::listBranches(const CancellationToken &token) const
{
    // The mark reads are started before the ref query so they can run beside it; their results are
    // collected only once that query has returned.
    ChildTasks tasks(token);
    const auto pinned = tasks.spawn([this](const CancellationToken &t) { return pinnedBranches(t); });
    const auto archived = tasks.spawn([this](const CancellationToken &t) { return archivedBranches(t); });
    const auto merged = tasks.spawn([this](const CancellationToken &t) { return mergedLocalBranches(t); });

    GitCommandResult result;
    try {
        // The output goes to parseBranchList as it is, so the seven tab-separated fields and their
        // order are a contract with that parser. Stripping two components turns "refs/heads/x"
        // into "x" and "refs/remotes/origin/x" into "origin/x".
        result = m_core.run({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                             // Names without their prefix: git's short form reads "heads/x" where a tag shares the
                             // name, a form no branch command takes.
                             QStringLiteral("--format=%(refname)%09%(refname:lstrip=2)%09%(objectname)%09%(HEAD)%09"
                                            "%(upstream:lstrip=2)%09%(upstream:track,nobracket)%09%(committerdate:unix)"),
                             QStringLiteral("refs/heads"), QStringLiteral("refs/remotes")},
                            GitRunOptions::read(token));
    } catch (...) {
        // Passed on as it is; the mark reads are stopped first.
        tasks.cancelAndWait();
        throw;
    }

    RepositoryParsers::BranchMarks marks;
    marks.pinned = tasks.await(pinned);
    marks.archived = tasks.await(archived);
    marks.merged = tasks.await(merged);
    return RepositoryParsers::parseBranchList(result.stdoutString(), marks, QDateTime::currentDateTimeUtc());
}

QSet<QString> RepositoryBranches::configValueSet(const QString &key, const CancellationToken &token) const
{
    // A key that is not set exits 1 without output; any other failure is reported.
    const GitCommandResult result =
        m_core.run({QStringLiteral("config"), QStringLiteral("--get-all"), key}, GitRunOptions::probe(token));
    // The signal and the output are checked too, so that a killed run or one that printed
    // something does not pass for an unset key.
    if (result.exitCode == 1 && !result.terminationSignal && result.stdoutBytes.isEmpty())
        return {};
    if (!result.succeeded())
        throw GitError::commandFailed(result);
    const QStringList lines = GitOutputParsers::splitLines(result.stdoutString());
    // The set folds repeats, which arise when a branch is marked twice.
    return QSet<QString>(lines.begin(), lines.end());
}

QSet<QString> RepositoryBranches::pinnedBranches(const CancellationToken &token) const
{
    return configValueSet(pinnedKey, token);
}

QSet<QString> RepositoryBranches::archivedBranches(const CancellationToken &token) const
{
    return configValueSet(archivedKey, token);
}

QSet<QString> RepositoryBranches::mergedLocalBranches(const CancellationToken &token) const
{
    // git refuses while HEAD is unborn, when no branch can be merged into it.
    // One name a line, whatever the user's column layout.
    const GitCommandResult result =
        m_core.run({QStringLiteral("branch"), QStringLiteral("--no-column"), QStringLiteral("--no-color"),
                    QStringLiteral("--merged"), QStringLiteral("HEAD"), QStringLiteral("--format=%(refname:lstrip=2)")},
                   GitRunOptions::probe(token));
    // The exit status is not consulted: without output, as on an unborn HEAD, the set stays empty.
    QSet<QString> merged;
    for (const QString &line : GitOutputParsers::splitLines(result.stdoutString())) {
        // Git's list includes the checked-out branch, which is trivially merged into itself; it is
        // dropped here only if its name counts as long-lived.
        if (!RepositoryParsers::isLongLivedBranchName(line))
            merged.insert(line);
    }
    return merged;
}

void RepositoryBranches::setBranchPinned(const QString &branch, bool pinned, const CancellationToken &token)
{
    setBranchMark(pinnedKey, branch, pinned, token);
}

void RepositoryBranches::setBranchArchived(const QString &branch, bool archived, const CancellationToken &token)
{
    setBranchMark(archivedKey, branch, archived, token);
}

void RepositoryBranches::setBranchMark(const QString &key, const QString &branch, bool marked,
                                       const CancellationToken &token)
{
    // A value git could read as an option is refused; the name is stored exactly as given.
    (void)GitOutputParsers::validateOptionSafeRef(branch, QStringLiteral("branch"));
    // Taken after the check, so a refused name never waits for the lock, and held until the method
    // returns.
    const CommonDirCoordinator::MutationLock lock = m_core.coordinator->lockMutation();
    if (marked) {
        // "--add" appends a value and keeps the other branches' marks, where a plain set would
        // replace a single existing one. Marking twice stores the name twice, and "--unset-all"
        // later removes both.
        m_core.run({QStringLiteral("config"), QStringLiteral("--add"), key, branch}, GitRunOptions::write(token));
        return;
    }
    // Anchored so only the exact name goes; unmarking an unmarked branch is no error.
    const QString pattern = QLatin1Char('^') + GitOutputParsers::escapeExtendedRegex(branch) + QLatin1Char('$');
    // The value is matched as a regular expression: unescaped, the dot in "v1.0" would also match
    // "v1x0" and unmark that branch.
    m_core.run({QStringLiteral("config"), QStringLiteral("--unset-all"), key, pattern},
               GitRunOptions::write(token).allowingFailure());
}

void RepositoryBranches::validateBranchName(const QString &name, const CancellationToken &token) const
{
    m_core.validateBranchName(name, token);
}

UndoJournalingResult RepositoryBranches::createBranch(const QString &name, const std::optional<QString> &startPoint,
                                                      bool checkout, const CancellationToken &token)
{
    validateBranchName(name, token);
    std::optional<QString> start;
    // Without a start point, git starts the branch at HEAD.
    if (startPoint)
        start = GitOutputParsers::validateOptionSafeRef(*startPoint, QStringLiteral("start point"));

    UndoableMutationRequest request;
    request.label = QStringLiteral("Create branch ") + name;
    request.affectedRefs = {headsRef(name)};
    // Only the "switch" form moves HEAD; a plain "git branch" leaves nothing to switch back from.
    request.switchBackOnUndo = checkout;
    request.token = token;
    // For "topic" starting at "v1" this gives "switch -c topic v1" with `checkout` and "branch
    // topic v1" without.
    QStringList arguments = checkout ? QStringList{QStringLiteral("switch"), QStringLiteral("-c"), name}
                                     : QStringList{QStringLiteral("branch"), name};
    // Goes last, because both forms read the start point as the argument after the name.
    if (start)
        arguments.append(*start);
    return m_core.journaledWrite(request, arguments);
}

UndoJournalingResult RepositoryBranches::checkoutBranch(const QString &name, const CancellationToken &token)
{
    validateBranchName(name, token);
    UndoableMutationRequest request;
    request.label = QStringLiteral("Switch to ") + name;
    request.switchBackOnUndo = true;
    request.token = token;
    // "switch" takes no file paths, so a name that is also a file cannot restore that file, as
    // "checkout" could.
    return m_core.journaledWrite(request, {QStringLiteral("switch"), name});
}

UndoJournalingResult RepositoryBranches::deleteBranch(const QString &name, bool force, const CancellationToken &token)
{
    validateBranchName(name, token);
    UndoableMutationRequest request;
    request.label = QStringLiteral("Delete branch ") + name;
    // Deletion takes away the ref that recorded the branch's tip, so the request must name it for
    // undo to bring it back.
    request.affectedRefs = {headsRef(name)};
    request.token = token;
    // "-d" makes git refuse a branch that is not fully merged into its upstream, or into HEAD when
    // it has none; "-D" skips that check.
    return m_core.journaledWrite(request,
                                 {QStringLiteral("branch"), force ? QStringLiteral("-D") : QStringLiteral("-d"), name});
}

UndoJournalingResult RepositoryBranches::renameBranch(const QString &from, const QString &to,
                                                      const CancellationToken &token)
{
    // The old name is checked first, so a name that looks like an option never reaches git at all.
    const QString oldName = GitOutputParsers::validateOptionSafeRef(from, QStringLiteral("branch"));
    validateBranchName(to, token);

    UndoableMutationRequest request;
    request.label = QStringLiteral("Rename branch '") + oldName + QStringLiteral("' \u2192 '") + to +
                    QStringLiteral("'");
    // A rename removes one ref and creates another, so undo has to know about both.
    request.affectedRefs = {headsRef(oldName), headsRef(to)};
    request.token = token;
    return m_core.journaledWrite(request,
                                 {QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("--"), oldName, to});
}

UndoJournalingResult RepositoryBranches::checkoutRemoteBranch(const QString &remoteRef, const QString &localName,
                                                              const CancellationToken &token)
{
    const QString upstream = GitOutputParsers::validateOptionSafeRef(remoteRef, QStringLiteral("remote branch"));
    validateBranchName(localName, token);

    UndoableMutationRequest request;
    // Only the label uses the short form: "refs/remotes/origin/x" reads "origin/x" there, while
    // git receives the name as it was given.
    request.label = QStringLiteral("Checkout '") + localName + QStringLiteral("' tracking '") + displayRefName(upstream) +
                    QStringLiteral("'");
    request.affectedRefs = {headsRef(localName)};
    request.switchBackOnUndo = true;
    request.token = token;
    // "-c" fails if the local branch already exists, so its commits are not silently replaced;
    // "--track" records the remote branch as upstream.
    return m_core.journaledWrite(request, {QStringLiteral("switch"), QStringLiteral("-c"), localName,
                                           QStringLiteral("--track"), upstream});
}

UndoJournalingResult RepositoryBranches::checkoutDetached(const QString &revision, const CancellationToken &token)
{
    const QString target = GitOutputParsers::validateOptionSafeRef(revision, QStringLiteral("revision"));

    // No ref of its own: the engine's capture of HEAD is what undo puts back.
    UndoableMutationRequest request;
    // Only the first 8 characters are shown, enough to recognise a commit id: "0123456789abcdef"
    // becomes "01234567".
    request.label = QStringLiteral("Checkout ") + displayRefName(target).left(8) + QStringLiteral(" (detached)");
    request.switchBackOnUndo = true;
    request.token = token;
    // Without "--detach", "switch" would refuse a commit id and would attach HEAD to a branch when
    // given its name.
    return m_core.journaledWrite(request, {QStringLiteral("switch"), QStringLiteral("--detach"), target});
}

UndoJournalingResult RepositoryBranches::merge(const QString &branch, const CancellationToken &token)
{
    const QString target = GitOutputParsers::validateOptionSafeRef(branch, QStringLiteral("branch"));
    return integrate(QStringLiteral("merge"), target, QStringLiteral("Merge ") + displayRefName(target), token);
}

UndoJournalingResult RepositoryBranches::rebase(const QString &onto, const CancellationToken &token)
{
    const QString upstream = GitOutputParsers::validateOptionSafeRef(onto, QStringLiteral("branch"));
    return integrate(QStringLiteral("rebase"), upstream, QStringLiteral("Rebase onto ") + displayRefName(upstream),
                     token);
}

// `target` must already have passed validateOptionSafeRef, as merge and rebase see to, because the
// final command puts it where git would also accept an option. The diff has to come before that
// command, while HEAD is still the state undo returns to.
UndoJournalingResult RepositoryBranches::integrate(const QString &command, const QString &target,
                                                   const QString &label, const CancellationToken &token)
{
    const std::optional<QString> current = m_core.currentBranchFullRef(token);
    // A file the same in HEAD and the target comes out of a merge or rebase unchanged, so these are
    // the files either can change. Journaling them lets undo put the working tree back as well as
    // the index, instead of leaving the undone merge behind as local edits.
    const GitCommandResult probe =
        m_core.run({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                    QStringLiteral("--no-renames"), QStringLiteral("--end-of-options"), QStringLiteral("HEAD"), target,
                    QStringLiteral("--")},
                   GitRunOptions::probe(token));

    UndoableMutationRequest request;
    request.label = label;
    // Both commands move the current branch; where there is none, the request names HEAD itself.
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    // A failed diff does not stop the operation: the file list stays empty and git gets to report
    // a bad target itself. "--no-renames" matters here, since with rename detection "--name-only"
    // would print only the new path and the old one would go unrecorded.
    if (probe.succeeded())
        request.affectedFiles = sortedFiles(GitOutputParsers::splitNullTerminated(probe.stdoutBytes));
    request.captureIndexTree = true;
    request.token = token;
    return m_core.journaledWrite(request, {command, target});
}

UndoJournalingResult RepositoryBranches::reset(const QString &target, ResetMode mode, const CancellationToken &token)
{
    const QString checkedTarget = GitOutputParsers::validateOptionSafeRef(target, QStringLiteral("reset target"));
    // Read before the reset, so the request names the branch about to be moved.
    const std::optional<QString> current = m_core.currentBranchFullRef(token);

    // Stays empty for soft and mixed resets, which leave the working tree's files alone; their
    // effect on the index is covered by `captureIndexTree`.
    QStringList files;
    if (mode == ResetMode::hard) {
        // Everything tracked that the reset overwrites: local changes, and whatever differs
        // between HEAD and the target. Untracked files are left alone by git, so not journaled.
        for (const WorkingTreeEntry &entry : m_status.status(false, token).entries) {
            if (entry.isUntracked)
                continue;
            files.append(entry.path);
            // The source of a staged rename comes back too; undo must know it was absent.
            if (entry.originalPath)
                files.append(*entry.originalPath);
        }
        const GitCommandResult differing = m_core.run({QStringLiteral("diff"), QStringLiteral("--name-only"),
                                                       QStringLiteral("-z"), QStringLiteral("--end-of-options"),
                                                       checkedTarget, QStringLiteral("HEAD"), QStringLiteral("--")},
                                                      GitRunOptions::probe(token));
        files.append(GitOutputParsers::splitNullTerminated(differing.stdoutBytes));
        // A file with local edits that also differs between the two commits was added by both
        // steps and is folded into one entry here.
        files = sortedFiles(files);
    }

    UndoableMutationRequest request;
    request.label = QStringLiteral("Reset ") + rawValue(mode) + QStringLiteral(" to ") + checkedTarget;
    request.affectedRefs = {current.value_or(QStringLiteral("HEAD"))};
    request.affectedFiles = files;
    request.captureIndexTree = true;
    request.token = token;
    // The closing "--" makes git read the target as a revision even when a file has the same name.
    return m_core.journaledWrite(request,
                                 {QStringLiteral("reset"), rawValue(mode), checkedTarget, QStringLiteral("--")});
}

} // namespace brindlemoor
