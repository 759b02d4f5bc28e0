// An inventory or a text publishes only for the service it was read from and while its generation
// is the newest (a text also only while its hook is still the selected one); a newer load of either
// kind cancels the older. The writes run on the engine's hooks service off the GUI thread, end what
// an open of another repository leaves behind, and read the inventory again after a success.

#include "State/Hooks/HooksState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"

#include "Git/GitRunner.h"
#include "Repository/GitRepositoryService.h"
#include "Safety/GitHooksService.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace brindlemoor {

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Returns a pointer into the snapshot's own list, valid only while that snapshot lives unchanged;
// null when no entry has exactly this path.
const GitHookEntry *entryAt(const GitHooksSnapshot &snapshot, const QString &path)
{
    for (const GitHookEntry &entry : snapshot.entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

// The first active hook, else inactive, else hook-manager file, else sample.
std::optional<GitHookEntry> firstHook(const GitHooksSnapshot &snapshot)
{
    for (const QList<GitHookEntry> &kind :
         {snapshot.activeHooks(), snapshot.inactiveHooks(), snapshot.frameworkConfigs(), snapshot.sampleHooks()}) {
        // Returned as a copy, since the lists looped over are temporaries of this loop.
        if (!kind.isEmpty())
            return kind.first();
    }
    return std::nullopt;
}

} // namespace

// What the worker of a write hands back to the GUI thread.
struct HookWriteResult {
    // The hook the reload selects; absent: it keeps or picks the selection as a plain reload does.
    std::optional<QString> selectPath;
    // Not an error but an answer: the save found a text other than the expected one. runWrite then
    // shows no success and does not reload.
    bool modifiedExternally = false;
};

// The parts in which the writes differ; runWrite supplies the common course. `work` runs off the
// GUI thread, `successText` and `ended` run back on it.
struct HooksState::Write {
    std::function<HookWriteResult(const GitHooksService &hooks, const CancellationToken &token)> work;
    // The status text after a success, from the path the work answered.
    std::function<QString(const std::optional<QString> &selectPath)> successText;
    // False for a change that leaves the text alone, so that an open editor is not closed by it.
    bool endsEditing = true;
    // Last, after the reload that follows a success.
    std::function<void(const EngineOutcome<HookWriteResult> &)> ended;
};

HooksState::HooksState(AppState &app) : m_app(app) {}

HooksState::~HooksState()
{
    m_inventoryTask.cancel();
    m_contentTask.cancel();
}

bool HooksState::isHooksSectionShown() const
{
    return m_app.activeSection->kind() == WorkspaceSection::Kind::hooks;
}

// Besides cancelling both loads it moves both generations on, so a result that was already on its
// way when the cancel came no longer counts as current.
void HooksState::resetForNewRepository()
{
    m_inventoryTask.cancel();
    m_contentTask.cancel();
    LoadSteps::bump(hooksLoadGeneration);
    LoadSteps::bump(hookContentGeneration);
    hooksSnapshot = std::nullopt;
    selectedHook = std::nullopt;
    selectedHookContent = std::nullopt;
    selectedHookError = std::nullopt;
    // If this stayed true with no hook selected, settleSelection would stop at its editing check
    // and pick no hook from the next inventory.
    isEditingHook = false;
}

// --- Loads ---

void HooksState::refreshHooks(const std::optional<QString> &selectingPath, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    // Each load remembers the generation it was given: when load 8 starts, the answer to load 7 no
    // longer matches and is dropped.
    const quint64 generation = LoadSteps::bump(hooksLoadGeneration);
    const TaskHandle task = LoadSteps::supersede(m_inventoryTask);
    EngineCallOptions options = EngineCallOptions::cancelledBy(task.token());
    // The generation catches a newer load, the service another repository. Holding the service
    // here keeps the old object alive, so a new one cannot get its address and pass for it.
    options.isCurrent = [this, service, generation] {
        return m_app.session().activeService.get() == service && hooksLoadGeneration.get() == generation;
    };
    // A dropped result does not reach the completion below, so the caller's `done` has to be run
    // from here.
    options.whenDropped = [done] { LoadSteps::finish(done); };
    EngineCall::start(
        this,
        [service, runner = m_app.runner()](const CancellationToken &token) {
            return GitHooksService(service->context(), runner).inspectHooks(token);
        },
        [this, service, selectingPath, done](EngineOutcome<GitHooksSnapshot> outcome) {
            // The inventory fails only by its cancellation.
            if (!outcome.value) {
                LoadSteps::finish(done);
                return;
            }
            // Has to be stored before settleSelection, which reads the snapshot from this field
            // without checking that there is one.
            hooksSnapshot = std::move(*outcome.value);
            settleSelection(selectingPath, service, std::move(done));
        },
        std::move(options));
}

// Carries the selection over to a fresh inventory by path: the path asked for, else that of the
// hook selected so far. If that path is not in the inventory, the first hook by rank takes its
// place, unless an editor is open. On each way out `done` is either run or handed on to the text
// load.
void HooksState::settleSelection(const std::optional<QString> &selectingPath,
                                 const std::shared_ptr<GitRepositoryService> &service, std::function<void()> done)
{
    const GitHooksSnapshot &snapshot = *hooksSnapshot.get();
    const std::optional<QString> target =
        selectingPath ? selectingPath : (selectedHook.get() ? std::optional(selectedHook->value().path) : std::nullopt);
    if (target) {
        if (const GitHookEntry *found = entryAt(snapshot, *target)) {
            // Copied because `found` points into the stored snapshot, while the selection and the
            // text load need an entry of their own.
            const GitHookEntry entry = *found;
            // Replaced even when the path is the same, because the fresh entry carries the hook's
            // present state, such as after its executable bit was switched.
            selectedHook = entry;
            // The editor's own text stays while it edits.
            if (isHooksSectionShown() && !isEditingHook) {
                loadHookContent(entry, snapshot.activeHooksDir, service, std::move(done));
                return;
            }
            LoadSteps::finish(done);
            return;
        }
    }
    // The editor keeps its hook even when the file has gone, unless a path was asked for.
    if (isEditingHook && !selectingPath) {
        LoadSteps::finish(done);
        return;
    }
    const std::optional<GitHookEntry> first = firstHook(snapshot);
    // An inventory without hooks gives no first one, and this clears the selection.
    selectedHook = first;
    if (first && isHooksSectionShown()) {
        loadHookContent(*first, snapshot.activeHooksDir, service, std::move(done));
        return;
    }
    // No text load follows here, so the text or error of the hook selected before has to go now.
    selectedHookContent = std::nullopt;
    selectedHookError = std::nullopt;
    LoadSteps::finish(done);
}

void HooksState::loadHookContent(const GitHookEntry &hook, const std::optional<QString> &activeHooksDir,
                                 const std::shared_ptr<GitRepositoryService> &service, std::function<void()> done)
{
    const quint64 generation = LoadSteps::bump(hookContentGeneration);
    const TaskHandle task = LoadSteps::supersede(m_contentTask);
    EngineCallOptions options = EngineCallOptions::cancelledBy(task.token());
    // The path is checked besides the generation, because settleSelection can change the selection
    // without starting a text load when the section is not shown; the generation alone would not
    // notice that.
    options.isCurrent = [this, service, generation, path = hook.path] {
        return m_app.session().activeService.get() == service && hookContentGeneration.get() == generation &&
               selectedHook.get() && selectedHook->value().path == path;
    };
    options.whenDropped = [done] { LoadSteps::finish(done); };
    EngineCall::start(
        this,
        [service, runner = m_app.runner(), path = hook.path, activeHooksDir](const CancellationToken &token) {
            return GitHooksService(service->context(), runner)
                .readHookContent(path, activeHooksDir, hookContentLimitBytes, token);
        },
        [this, done](EngineOutcome<GitHookContent> outcome) {
            // A cancelled read leaves what is shown untouched. Otherwise text and error are set
            // together, so neither is left over from an earlier read.
            if (!outcome.cancelled()) {
                // A failed read is shown in place of the text, never as the window's error.
                selectedHookContent = outcome.value;
                selectedHookError = outcome.error;
            }
            LoadSteps::finish(done);
        },
        std::move(options));
}

// Selects a hook, or none, at the user's side of things: unlike settleSelection it reads the text
// whether or not the section is shown and while an editor is open.
void HooksState::selectHook(const std::optional<GitHookEntry> &hook, std::function<void()> done)
{
    selectedHook = hook;
    // Cleared before the load starts, so the text of the previous hook does not stand under the
    // new selection while the read runs.
    selectedHookContent = std::nullopt;
    selectedHookError = std::nullopt;
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (hook && service) {
        // Comes from the last inventory; before the first one there is no directory to pass on.
        const std::optional<QString> activeHooksDir =
            hooksSnapshot.get() ? std::optional(hooksSnapshot->value().activeHooksDir) : std::nullopt;
        loadHookContent(*hook, activeHooksDir, service, std::move(done));
        return;
    }
    // A text still loading belongs to a hook no longer selected.
    LoadSteps::bump(hookContentGeneration);
    m_contentTask.cancel();
    LoadSteps::finish(done);
}

// --- Writes ---

void HooksState::runWrite(Write write)
{
    // Fixed when the write starts, so the work goes to the repository it was asked for even if
    // another one opens before it runs.
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    EngineCall::start(
        this,
        [service, runner = m_app.runner(), work = std::move(write.work)](const CancellationToken &token) {
            return work(GitHooksService(service->context(), runner), token);
        },
        [this, guard = QPointer<HooksState>(this), write](EngineOutcome<HookWriteResult> outcome) {
            if (outcome.value && !outcome.value->modifiedExternally) {
                m_app.lastError = std::nullopt;
                // Has to come before refreshHooks: while the editor counts as open,
                // settleSelection does not read the text, and the one just saved would not be
                // loaded.
                if (write.endsEditing)
                    isEditingHook = false;
                m_app.statusMessage = write.successText(outcome.value->selectPath);
                // refreshHooks runs this callback also when its reload is dropped or superseded,
                // so `ended` still hears of the write. The guard holds it back once this object is
                // gone.
                refreshHooks(outcome.value->selectPath, [guard, ended = write.ended, outcome] {
                    if (guard && ended)
                        ended(outcome);
                });
                return;
            }
            // A file changed by someone else arrives as a value without an error, so the window's
            // last error stays as it was and `ended` tells the caller.
            if (outcome.error)
                m_app.lastError = outcome.error;
            if (write.ended)
                write.ended(outcome);
        },
        // What still runs for the previous repository once another one opens reports nothing.
        EngineCallOptions::cancelledBy(m_app.session().openedRepositoryToken()));
}

void HooksState::setHookExecutable(const GitHookEntry &hook, bool executable, std::function<void()> done)
{
    if (!m_app.session().activeService.get()) {
        LoadSteps::finish(done);
        return;
    }
    Write write;
    // Path and name are copied into the callbacks, because `hook` is a reference that may no
    // longer be valid when they run. Answering the same path makes the reload keep this hook
    // selected.
    write.work = [path = hook.path, executable](const GitHooksService &hooks, const CancellationToken &token) {
        hooks.setHookExecutable(path, executable, token);
        return HookWriteResult{path};
    };
    write.successText = [name = hook.name, executable](const std::optional<QString> &) {
        return executable ? QStringLiteral("Enabled hook '") + name + QStringLiteral("' (+x)")
                          : QStringLiteral("Disabled hook '") + name + QStringLiteral("' (-x)");
    };
    write.endsEditing = false;
    write.ended = [done](const EngineOutcome<HookWriteResult> &) { LoadSteps::finish(done); };
    runWrite(std::move(write));
}

// Saves only over the text the caller expects to find. `done` hears one of three answers: saved,
// modified externally, or failed with a message.
void HooksState::saveHookContent(const GitHookEntry &hook, const QString &content,
                                 const std::optional<QString> &expectedPreviousContent,
                                 std::function<void(const HookSaveOutcome &)> done)
{
    const auto answer = [done](const HookSaveOutcome &outcome) {
        if (done)
            done(outcome);
    };
    if (!m_app.session().activeService.get()) {
        answer(HookSaveOutcome::failed(QStringLiteral("No active repository.")));
        return;
    }
    Write write;
    write.work = [path = hook.path, content, expectedPreviousContent](const GitHooksService &hooks,
                                                                      const CancellationToken &token) {
        const bool changed = hooks.saveHookContentUnlessModified(path, content, expectedPreviousContent, token) ==
                             GitHooksService::SaveResult::modifiedExternally;
        // On an external change the path goes unused: runWrite neither reloads nor ends the
        // editing, so the user's own text stays in the editor.
        return HookWriteResult{path, changed};
    };
    write.successText = [name = hook.name](const std::optional<QString> &) {
        return QStringLiteral("Saved hook '") + name + QLatin1Char('\'');
    };
    // Without a value the write failed or was cancelled; when there is no error text to pass on,
    // the message is empty.
    write.ended = [answer](const EngineOutcome<HookWriteResult> &outcome) {
        if (outcome.value)
            answer(outcome.value->modifiedExternally ? HookSaveOutcome::modifiedExternally()
                                                     : HookSaveOutcome::saved());
        else
            answer(HookSaveOutcome::failed(outcome.error.value_or(QString())));
    };
    runWrite(std::move(write));
}

void HooksState::createHook(const QString &name, const std::optional<QString> &content, bool makeExecutable,
                            std::function<void(bool)> done)
{
    const auto answer = [done](bool created) {
        if (done)
            done(created);
    };
    if (!m_app.session().activeService.get()) {
        answer(false);
        return;
    }
    Write write;
    write.work = [name, content, makeExecutable](const GitHooksService &hooks, const CancellationToken &token) {
        // The service answers the path of the new hook. The reload selects it, and the status
        // takes the file name from it instead of the name typed.
        return HookWriteResult{hooks.createHook(name, content, makeExecutable, token)};
    };
    write.successText = [](const std::optional<QString> &created) {
        return QStringLiteral("Created hook '") + fileName(created.value_or(QString())) + QLatin1Char('\'');
    };
    // After a success this runs behind the reload, so a caller told true normally finds the new
    // hook already listed and selected.
    write.ended = [answer](const EngineOutcome<HookWriteResult> &outcome) { answer(outcome.succeeded()); };
    runWrite(std::move(write));
}

void HooksState::activateSampleHook(const GitHookEntry &hook, std::function<void()> done)
{
    if (!m_app.session().activeService.get()) {
        LoadSteps::finish(done);
        return;
    }
    Write write;
    write.work = [path = hook.path](const GitHooksService &hooks, const CancellationToken &token) {
        // Selects the activated hook by the path the service answers, not the sample the user
        // started from.
        return HookWriteResult{hooks.activateSampleHook(path, token)};
    };
    write.successText = [](const std::optional<QString> &activated) {
        return QStringLiteral("Activated hook '") + fileName(activated.value_or(QString())) +
               QStringLiteral("' from sample");
    };
    write.ended = [done](const EngineOutcome<HookWriteResult> &) { LoadSteps::finish(done); };
    runWrite(std::move(write));
}

// Deletes the hook and lets the reload choose what to show. A success has ended the editing by
// then, so settleSelection looks for the old path, does not find it and takes the first hook by
// rank, or clears the selection when none is left.
void HooksState::deleteHook(const GitHookEntry &hook, std::function<void()> done)
{
    if (!m_app.session().activeService.get()) {
        LoadSteps::finish(done);
        return;
    }
    Write write;
    write.work = [path = hook.path](const GitHooksService &hooks, const CancellationToken &token) {
        hooks.deleteHook(path, token);
        // The reload has no hook to look for: it keeps the stale selection only while editing.
        return HookWriteResult{};
    };
    write.successText = [name = hook.name](const std::optional<QString> &) {
        return QStringLiteral("Deleted hook '") + name + QLatin1Char('\'');
    };
    write.ended = [done](const EngineOutcome<HookWriteResult> &) { LoadSteps::finish(done); };
    runWrite(std::move(write));
}

} // namespace brindlemoor
