/*
 * Carries out the working copy's file commands on the entries, paths or patterns the caller
 * picked. Git work goes through the state's action path. The size check and the move to the trash
 * are engine calls outside it, so the latter sets the error and starts the refresh itself. An
 * empty selection starts no work, and a `done` that was passed is still served on that early
 * return, before the function returns.
 */
#include "State/WorkingCopy/WorkingCopyFileActions.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"

#include "Platform/PathBytes.h"
#include "Platform/Trash.h"
#include "Repository/GitRepositoryService.h"
#include "Support/LoadSteps.h"
#include "Text/CountedNoun.h"

#include <QPointer>
#include <QSet>

#include <memory>
#include <sys/stat.h>

namespace brindlemoor::WorkingCopyFileActions {

namespace {

// The rules go in as one action; no rules is done at once.
void appendRules(AppState &state, const QString &label, const QStringList &patterns,
                 void (RepositoryIgnore::*append)(const QStringList &), std::function<void()> done)
{
    if (patterns.isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    // `append` points to a member of RepositoryIgnore, so both callers share this path and differ
    // only in label and target. The token is left unnamed: a cancel does not reach into an append
    // that has begun.
    state.runAction(label, false,
                    [patterns, append](GitRepositoryService &service, const CancellationToken &) {
                        (service.ignore().*append)(patterns);
                    },
                    AppState::whenEnded(std::move(done)));
}

} // namespace

void unstage(AppState &state, const QList<WorkingTreeEntry> &entries)
{
    if (entries.isEmpty())
        return;
    // A rename's source goes back to HEAD's state too, or the index would keep it deleted.
    QStringList paths;
    // A rename of old.txt to new.txt adds old.txt and then new.txt; any other entry without an
    // original path adds one path.
    for (const WorkingTreeEntry &entry : entries) {
        if (entry.originalPath)
            paths.append(*entry.originalPath);
        paths.append(entry.path);
    }
    // The title is made from the entries, not from `paths`, so a rename counts as one item
    // although two paths are unstaged.
    state.runAction(pathsTitle(QStringLiteral("Unstage"), entryPaths(entries), "items"), false,
                    [paths](GitRepositoryService &service, const CancellationToken &token) {
                        service.staging().unstageFiles(paths, token);
                    });
}

void untrack(AppState &state, const QList<WorkingTreeEntry> &entries)
{
    // Title and command use the same list here; a rename's source is not added as it is in
    // unstage.
    const QStringList paths = entryPaths(entries);
    if (paths.isEmpty())
        return;
    state.runAction(pathsTitle(QStringLiteral("Untrack"), paths, "items"), false,
                    [paths](GitRepositoryService &service, const CancellationToken &token) {
                        (void)service.staging().untrackFiles(paths, token);
                    });
}

void filesTooLargeToJournal(AppState &state, const QStringList &paths, std::function<void(const QStringList &)> done)
{
    const std::shared_ptr<GitRepositoryService> service = state.session().activeService.get();
    if (!service || paths.isEmpty()) {
        // `done` is called directly, so it must be set: calling an empty std::function throws.
        done({});
        return;
    }
    // The captured pointer keeps the service alive until the check ends, even if the window opens
    // another repository. A failed check gives an empty list, so an empty answer does not prove
    // that every file fits the journal.
    EngineCall::start(
        &state, [service, paths](const CancellationToken &) { return service->undo().filesTooLargeToJournal(paths); },
        [done = std::move(done)](const EngineOutcome<QStringList> &outcome) { done(outcome.value.value_or(QStringList())); });
}

void discard(AppState &state, const QList<WorkingTreeEntry> &entries, std::function<void()> done)
{
    const QStringList paths = entryPaths(entries);
    if (paths.isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    // Goes along with the full list so that the service can tell the two kinds apart: a modified
    // a.c and an untracked b.txt give both in `paths` and b.txt alone here.
    QSet<QString> untracked;
    for (const WorkingTreeEntry &entry : entries)
        if (entry.isUntracked)
            untracked.insert(entry.path);
    // Written by the body on the worker, read once the action has ended.
    auto skipped = std::make_shared<QStringList>();
    const QPointer<AppState> window(&state);
    state.runAction(
        pathsTitle(QStringLiteral("Discard"), paths, "files"), false,
        [paths, untracked, skipped](GitRepositoryService &service, const CancellationToken &token) {
            const UndoJournalingResult result = service.commits().discardFiles(paths, untracked, token);
            if (result.record)
                *skipped = result.record->skippedLargeFilePaths();
        },
        [window, skipped, done = std::move(done)](const ActionOutcome &) {
            // Runs whatever the outcome; if the body failed or made no record, the list is still
            // empty.
            if (window)
                window->reportUnrecoverableLargeFiles(*skipped);
            // Outside the window test, so the caller is told of the end even when the window is
            // gone.
            LoadSteps::finish(done);
        });
}

void moveToTrash(AppState &state, const QStringList &files, std::function<void()> done)
{
    if (files.isEmpty()) {
        LoadSteps::finish(done);
        return;
    }
    const QPointer<AppState> window(&state);
    EngineCall::start(
        &state,
        [files](const CancellationToken &token) {
            QStringList failures;
            for (const QString &file : files) {
                // Asked before each file, so a cancel takes effect between two moves; files
                // already moved stay in the trash.
                token.throwIfCancelled();
                // Gone since the menu opened: nothing is left to move.
                struct stat info {};
                // lstat looks at a link itself; stat would follow it, and a link with a missing
                // target would be skipped as gone.
                if (::lstat(encodePathBytes(file).constData(), &info) != 0)
                    continue;
                try {
                    (void)Trash::moveToTrash(file);
                } catch (const TrashError &error) {
                    // One failure does not stop the rest: if the second of three files fails, the
                    // first and third are still moved and one text is returned.
                    failures.append(error.description());
                }
            }
            return failures;
        },
        [window, done = std::move(done)](const EngineOutcome<QStringList> &outcome) {
            if (!window) {
                LoadSteps::finish(done);
                return;
            }
            // An error of the whole call comes first, as there is then no list of failures;
            // otherwise the failures are shown one per line.
            if (outcome.error)
                window->lastError = outcome.error;
            else if (outcome.value && !outcome.value->isEmpty())
                window->lastError = outcome.value->join(QLatin1Char('\n'));
            // Also after failures, since other files may have moved. `done` goes along and so
            // waits for the refresh.
            window->session().refreshWorkingCopyAndRefs(std::move(done));
        });
}

void addIgnoreRules(AppState &state, const QStringList &patterns, std::function<void()> done)
{
    // Two patterns give "Add 2 rule(s) to .gitignore"; for none the label is built but not shown,
    // as appendRules returns first.
    appendRules(state, QStringLiteral("Add %1 rule(s) to .gitignore").arg(patterns.size()), patterns,
                &RepositoryIgnore::appendToGitignore, std::move(done));
}

void addExcludeRules(AppState &state, const QStringList &patterns, std::function<void()> done)
{
    appendRules(state, QStringLiteral("Exclude %1 rule(s) locally").arg(patterns.size()), patterns,
                &RepositoryIgnore::appendToLocalExclude, std::move(done));
}

} // namespace brindlemoor::WorkingCopyFileActions
