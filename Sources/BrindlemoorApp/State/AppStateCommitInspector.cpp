// The commit inspector's loads: a selected commit's detail and root tree together, the diff of one of
// its files, and the tree browser's folder listings and file previews. Each publishes only while it
// is still the newest of its kind under the same open repository.

#include "State/AppState.h"

#include "Concurrency/TaskGroup.h"
#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"

namespace brindlemoor {

namespace {

struct CommitSelectionReads {
    CommitDetail detail;
    QList<GitTreeEntry> rootEntries;
};

void finish(const std::function<void()> &done)
{
    if (done)
        done();
}

// A load that is dropped as stale still ends for whoever waits on it.
EngineCallOptions currentWhile(std::function<bool()> isCurrent, const std::function<void()> &done)
{
    EngineCallOptions options = EngineCallOptions::currentWhile(std::move(isCurrent));
    options.whenDropped = [done] { finish(done); };
    return options;
}

void reportFailure(AppState &state, const QString &error)
{
    state.lastError = error;
    if (state.onStatusBarDidChange.get())
        state.onStatusBarDidChange.get()();
}

// One load of the tree browser: current while the same repository is open and no later listing or
// preview began; its failure goes to the status bar, its value to `publish`.
template <class Value>
void startTreeLoad(AppState &state, const std::shared_ptr<GitRepositoryService> &service, quint64 ticket,
                   std::function<Value(const CancellationToken &)> read, std::function<void(Value)> publish,
                   const std::function<void()> &done)
{
    EngineCall::start(
        &state, std::move(read),
        [&state, publish = std::move(publish), done](EngineOutcome<Value> outcome) {
            if (outcome.error)
                reportFailure(state, *outcome.error);
            else if (outcome.value)
                publish(std::move(*outcome.value));
            finish(done);
        },
        currentWhile(
            [&state, service, ticket] {
                return state.activeService.get() == service && state.treeLoadGeneration.get() == ticket;
            },
            done));
}

} // namespace

void AppState::selectCommit(const CommitGraphRow &row, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service) {
        finish(done);
        return;
    }
    const quint64 ticket = bump(commitDetailGeneration);
    selectedCommit = row;
    selectedCommitFilePath = std::nullopt;
    selectedCommitFileOldPath = std::nullopt;
    selectedCommitFileDiff = std::nullopt;
    commitTreePath = QString();
    selectedBlobPath = std::nullopt;
    selectedBlobText = std::nullopt;
    // The previous detail and tree stay on screen until the new ones arrive.
    const QString oid = row.commit.oid();
    const auto isCurrent = [this, service, ticket] {
        return activeService.get() == service && commitDetailGeneration.get() == ticket;
    };
    EngineCall::start(
        this,
        [service, oid](const CancellationToken &token) {
            CommitSelectionReads reads;
            TaskGroup group(token);
            group.spawn([&](const CancellationToken &t) { reads.detail = service->reads().commitDetail(oid, t); });
            group.spawn([&](const CancellationToken &t) {
                reads.rootEntries = service->reads().listTree(oid, QString(), t);
            });
            group.wait();
            return reads;
        },
        [this, done](EngineOutcome<CommitSelectionReads> outcome) {
            if (outcome.error)
                reportFailure(*this, *outcome.error);
            if (!outcome.value) {
                finish(done);
                return;
            }
            selectedCommitDetail = outcome.value->detail;
            commitTreeEntries = std::move(outcome.value->rootEntries);
            fire(onCommitInspectorDidChange);
            const QList<CommitFileStat> &files = selectedCommitDetail.get()->files;
            if (files.isEmpty()) {
                finish(done);
                return;
            }
            selectCommitFile(files.first().path, files.first().oldPath, done);
        },
        currentWhile(isCurrent, done));
}

void AppState::selectCommitFile(const QString &path, const std::optional<QString> &oldPath, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service || !selectedCommit->has_value()) {
        finish(done);
        return;
    }
    const QString oid = selectedCommit.get()->commit.oid();
    selectedCommitFilePath = path;
    selectedCommitFileOldPath = oldPath;
    const DiffOptions options = diffOptions();
    EngineCall::start(
        this,
        [service, oid, path, oldPath, options](const CancellationToken &token) {
            return service->reads().diffCommitFile(oid, path, oldPath, options, GitRepositoryService::diffHardCapBytes,
                                                   token);
        },
        [this, service, oid, path, done](EngineOutcome<DiffDocument> outcome) {
            if (activeService.get() != service) {
                finish(done);
                return;
            }
            if (outcome.error) {
                reportFailure(*this, *outcome.error);
            } else if (outcome.value && selectedCommit->has_value() && selectedCommit.get()->commit.oid() == oid
                       && selectedCommitFilePath.get() == path) {
                // The selection itself tells whether the diff is still wanted.
                selectedCommitFileDiff = std::move(outcome.value);
                fire(onCommitInspectorDidChange);
            }
            finish(done);
        });
}

void AppState::navigateCommitTree(const QString &subpath, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service || !selectedCommit->has_value()) {
        finish(done);
        return;
    }
    const QString oid = selectedCommit.get()->commit.oid();
    const quint64 ticket = bump(treeLoadGeneration);
    commitTreePath = subpath;
    selectedBlobPath = std::nullopt;
    selectedBlobText = std::nullopt;
    startTreeLoad<QList<GitTreeEntry>>(
        *this, service, ticket,
        [service, oid, subpath](const CancellationToken &token) { return service->reads().listTree(oid, subpath, token); },
        [this, oid](QList<GitTreeEntry> entries) {
            // A listing of a commit that is no longer selected is not shown.
            if (!selectedCommit->has_value() || selectedCommit.get()->commit.oid() != oid)
                return;
            commitTreeEntries = std::move(entries);
            fire(onCommitInspectorDidChange);
        },
        done);
}

void AppState::previewTreeBlob(const GitTreeEntry &entry, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = activeService.get();
    if (!service || entry.isDirectory()) {
        finish(done);
        return;
    }
    if (entry.type != QLatin1String("blob")) {
        // A submodule's commit, or another object a tree can name: nothing in this repository to read.
        selectedBlobPath = entry.path;
        selectedBlobText = QStringLiteral("Submodule / ") + entry.type + QStringLiteral(" entry (") + entry.oid
            + QLatin1Char(')');
        finish(done);
        return;
    }
    const quint64 ticket = bump(treeLoadGeneration);
    selectedBlobPath = entry.path;
    const QString oid = entry.oid;
    startTreeLoad<QString>(
        *this, service, ticket,
        [service, oid](const CancellationToken &token) {
            return service->reads().readBlobText(oid, blobPreviewLimitBytes, token);
        },
        [this](QString text) {
            selectedBlobText = std::move(text);
            fire(onCommitInspectorDidChange);
        },
        done);
}

} // namespace brindlemoor
