// The submodule and LFS loads publish only for the service and the open they started with; a newer
// load of the same kind cancels the older, which then publishes nothing, so the loading flag stays
// with the newer LFS load. The commands run on the action path and reload what they changed.

#include "State/Submodules/SubmodulesState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Support/LoadSteps.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitRunner.h"
#include "Repository/GitRepositoryService.h"
#include "Safety/LFSOperations.h"
#include "Safety/SubmoduleOperations.h"
#include "Text/RawValues.h"

#include <memory>
#include <utility>

namespace brindlemoor {

namespace {

// Beside the open service: its repository, the window's runner and the coordinator the registry
// keeps for the common git directory, which is the service's own.
SubmoduleOperations submoduleOperations(const GitRepositoryService &service, const std::shared_ptr<GitRunner> &runner)
{
    const RepositoryContext &context = service.context();
    // The runner comes in as a parameter, so the work functions that call this need not read the
    // window's state while they run.
    return SubmoduleOperations(context, runner, CommonDirRegistry::shared().coordinator(context.commonGitDir, runner));
}

// Uses the same coordinator key as the submodule commands, so both kinds of command on one
// repository go through one coordinator.
LFSOperations lfsOperations(const GitRepositoryService &service, const std::shared_ptr<GitRunner> &runner)
{
    const RepositoryContext &context = service.context();
    return LFSOperations(context, runner, CommonDirRegistry::shared().coordinator(context.commonGitDir, runner));
}

} // namespace

QString rawValue(SubmoduleAction action)
{
    switch (action) {
    case SubmoduleAction::initialize:
        return QStringLiteral("Initialize");
    case SubmoduleAction::update:
        return QStringLiteral("Update");
    case SubmoduleAction::sync:
        return QStringLiteral("Sync");
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when a new action lacks its case.
    return {};
}

std::optional<SubmoduleAction> submoduleActionFromRawValue(const QString &raw)
{
    // A new action must be added to this list as well, or its raw text will not be recognised.
    return caseWithRawValue({SubmoduleAction::initialize, SubmoduleAction::update, SubmoduleAction::sync}, raw);
}

QString LFSAction::label() const
{
    switch (m_kind) {
    case Kind::pull:
        return QStringLiteral("Git LFS Pull");
    case Kind::fetch:
        return QStringLiteral("Git LFS Fetch");
    case Kind::installHooks:
        return QStringLiteral("Git LFS Install (Repository)");
    case Kind::track:
        return QStringLiteral("Git LFS Track ") + m_pattern;
    }
    return {};
}

SubmodulesState::SubmodulesState(AppState &app) : m_app(app) {}

SubmodulesState::~SubmodulesState()
{
    m_entriesTask.cancel();
    m_lfsTask.cancel();
}

// An empty path list stands for all submodules. Update gives "Update Submodule (all)" for no path,
// "Update Submodule libs/a" for that one path and "Update Submodule (3)" for three.
QString SubmodulesState::submoduleActionTitle(SubmoduleAction action, const QStringList &paths)
{
    QString title = rawValue(action) + QStringLiteral(" Submodule");
    if (paths.isEmpty())
        return title + QStringLiteral(" (all)");
    if (paths.size() == 1)
        return title + QLatin1Char(' ') + paths.first();
    return title + QStringLiteral(" (") + QString::number(paths.size()) + QLatin1Char(')');
}

void SubmodulesState::resetForNewRepository()
{
    m_entriesTask.cancel();
    m_lfsTask.cancel();
    submoduleEntries = QList<SubmoduleEntry>();
    lfsStatus = std::nullopt;
    // Lowered by hand, because the load cancelled above will not do it.
    isLoadingLFSStatus = false;
    // Outdates both kinds of load at once, even when the same service object were to stay active,
    // so neither can refill the lists just emptied.
    p2LoadGeneration.mutate([](quint64 &value) { ++value; });
}

// Expects the task after it was superseded, so that the token belongs to the new load. The
// generation is copied now and compared when the outcome arrives.
EngineCallOptions SubmodulesState::loadOptions(const TaskHandle &task,
                                               const std::shared_ptr<GitRepositoryService> &service,
                                               std::function<void()> done) const
{
    EngineCallOptions options = EngineCallOptions::cancelledBy(task.token());
    // The generation is shared by both kinds of load and rises only on a reset. Raising it for
    // each refresh would make a submodule load throw away an LFS load that is still wanted;
    // replacing an older load of the same kind is left to the token.
    options.isCurrent = [this, service, generation = p2LoadGeneration.get()] {
        return m_app.session().activeService.get() == service && p2LoadGeneration.get() == generation;
    };
    // A dropped load skips its completion function, so the callback is run from here. Without it
    // refreshSubmodulesAndLFS would never count down to zero.
    options.whenDropped = [done = std::move(done)] { LoadSteps::finish(done); };
    return options;
}

void SubmodulesState::refreshSubmoduleEntries(std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    // The callback is copied into the options and into the completion below, so it runs whether
    // the outcome is dropped or delivered.
    EngineCallOptions options = loadOptions(LoadSteps::supersede(m_entriesTask), service, done);
    EngineCall::start(
        this,
        [service, runner = m_app.runner()](const CancellationToken &token) {
            return submoduleOperations(*service, runner).submoduleEntries(token);
        },
        [this, done](EngineOutcome<QList<SubmoduleEntry>> outcome) {
            // A failed listing counts as no submodules; equal lists are stored quietly.
            if (!outcome.cancelled())
                submoduleEntries = outcome.value.value_or(QList<SubmoduleEntry>());
            // Also runs for a cancelled outcome, which leaves the entries as they were.
            LoadSteps::finish(done);
        },
        std::move(options));
}

void SubmodulesState::refreshLFSStatus(std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    EngineCallOptions options = loadOptions(LoadSteps::supersede(m_lfsTask), service, done);
    // Raised only once an open repository is certain, since the early return above would leave it
    // standing.
    isLoadingLFSStatus = true;
    EngineCall::start(
        this,
        [service, runner = m_app.runner()](const CancellationToken &token) {
            return lfsOperations(*service, runner).lfsRepositoryStatus(token);
        },
        [this, done](EngineOutcome<LFSRepositoryStatus> outcome) {
            // The status fails only by its cancellation, which leaves the flag to the newer load.
            if (outcome.value) {
                lfsStatus = std::move(*outcome.value);
                isLoadingLFSStatus = false;
            }
            LoadSteps::finish(done);
        },
        std::move(options));
}

void SubmodulesState::refreshSubmodulesAndLFS(std::function<void()> done)
{
    // Set to two before either load starts, because without an open repository both callbacks run
    // at once, inside the calls below: 2, 1, 0. The count is shared, as it must outlive this
    // function, and it relies on each refresh ending its callback exactly once.
    const auto pending = std::make_shared<int>(2);
    const auto oneEnded = [pending, done] {
        if (--*pending == 0)
            LoadSteps::finish(done);
    };
    refreshSubmoduleEntries(oneEnded);
    refreshLFSStatus(oneEnded);
}

void SubmodulesState::performSubmoduleAction(SubmoduleAction action, const QStringList &paths,
                                             std::function<void()> done)
{
    // The runner is fetched now and captured, while the service is the one the action path hands
    // to the work.
    m_app.runAction(
        submoduleActionTitle(action, paths), false,
        [action, paths, runner = m_app.runner()](GitRepositoryService &service, const CancellationToken &token) {
            const SubmoduleOperations operations = submoduleOperations(service, runner);
            switch (action) {
            case SubmoduleAction::initialize:
                operations.initializeSubmodules(paths, {}, token);
                break;
            case SubmoduleAction::update:
                operations.updateSubmodules(paths, {}, token);
                break;
            case SubmoduleAction::sync:
                operations.syncSubmodules(paths, token);
                break;
            }
        },
        refreshingAfterAction(&SubmodulesState::refreshSubmoduleEntries, std::move(done)));
}

// Builds the end-of-action callback for both kinds of command; the member pointer says which
// refresh follows. The outcome is ignored, so the reload also follows a failed command, which may
// have changed something before it failed.
std::function<void(const ActionOutcome &)>
SubmodulesState::refreshingAfterAction(void (SubmodulesState::*refresh)(std::function<void()>),
                                       std::function<void()> done)
{
    // The QPointer turns null when this object is destroyed during the action, so it is checked
    // before the raw pointer is used. The callback runs in either case, directly or at the end of
    // the refresh.
    return [this, guard = QPointer<SubmodulesState>(this), refresh, done = std::move(done)](const ActionOutcome &) {
        if (!guard) {
            LoadSteps::finish(done);
            return;
        }
        (this->*refresh)(done);
    };
}

// Only the LFS status is reloaded afterwards; the submodule entries stay as they are.
void SubmodulesState::performLFSAction(const LFSAction &action, std::function<void()> done)
{
    m_app.runAction(
        action.label(), false,
        [action, runner = m_app.runner()](GitRepositoryService &service, const CancellationToken &token) {
            const LFSOperations operations = lfsOperations(service, runner);
            switch (action.kind()) {
            case LFSAction::Kind::pull:
                operations.lfsPull(token);
                break;
            case LFSAction::Kind::fetch:
                operations.lfsFetch(token);
                break;
            case LFSAction::Kind::installHooks:
                operations.lfsInstallHooks(token);
                break;
            case LFSAction::Kind::track:
                // Tracking is the one command that needs the pattern carried by the action.
                operations.lfsTrack(action.pattern(), token);
                break;
            }
        },
        refreshingAfterAction(&SubmodulesState::refreshLFSStatus, std::move(done)));
}

void SubmodulesState::openSubmoduleAsRepository(const SubmoduleEntry &entry)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service)
        return;
    // Looks at the folder only, no git run.
    const std::optional<QString> folder =
        EngineCall::runHere(
            [&](const CancellationToken &) {
                // Evaluated on the spot, so the captures by reference last long enough and the
                // answer is there for the next line.
                return submoduleOperations(*service, m_app.runner()).submoduleWorktreeURL(entry);
            },
            CancellationToken())
            .value.value_or(std::nullopt);
    // Two cases end here as one: the lookup failed, or it succeeded and found no working folder.
    // value_or folds the outer optional into the inner one, and both give the same message.
    if (!folder) {
        m_app.lastError = QStringLiteral("Submodule “") + entry.path +
                          QStringLiteral("” is not initialized yet. Initialize it first.");
        return;
    }
    // Opens nothing itself; whoever is connected to the signal does that.
    emit openRepositoryRequest(*folder);
}

void SubmodulesState::openSubmoduleAsRepository(const QString &path, std::function<void()> done)
{
    // Reads the entries each time it is called, so the same function serves before and after the
    // reload. It returns a copy, because a reload replaces the list.
    const auto listed = [this, path]() -> std::optional<SubmoduleEntry> {
        for (const SubmoduleEntry &entry : submoduleEntries.get()) {
            if (entry.path == path)
                return entry;
        }
        return std::nullopt;
    };
    // A path already listed is opened without a reload; only an unknown one costs a new listing.
    if (const std::optional<SubmoduleEntry> entry = listed()) {
        openSubmoduleAsRepository(*entry);
        LoadSteps::finish(done);
        return;
    }
    refreshSubmoduleEntries([this, guard = QPointer<SubmodulesState>(this), path, listed, done] {
        // This object may be gone by the time the listing ends. Its members are used only under
        // the guard, while the callback runs regardless.
        if (guard) {
            if (const std::optional<SubmoduleEntry> entry = listed())
                openSubmoduleAsRepository(*entry);
            else
                m_app.lastError = QStringLiteral("Submodule “") + path + QStringLiteral("” was not found.");
        }
        LoadSteps::finish(done);
    });
}

} // namespace brindlemoor
