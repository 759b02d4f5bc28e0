#include "State/Session/RepositoryTrustReview.h"

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Git/UntrustedRead.h"
#include "Safety/RepositoryTrustScanner.h"
#include "Safety/RepositoryTrustStore.h"
#include "Support/EngineCall.h"

#include "Concurrency/Channel.h"

#include <QFileInfo>
#include <QPointer>

#include <mutex>
#include <utility>

namespace brindlemoor::RepositoryTrustReview {

namespace {

struct Review {
    RepositoryTrustReport report;
    std::optional<RepositoryContext> context;
    bool passesWithoutAsking = false; // decided once, on the review's thread
};

// Asking git where the worktree root is runs nothing the repository configures, and that one answer
// is also where the scan starts; a folder outside any repository is scanned as it is, finds nothing,
// and its open then fails on its own.
// `placedFirst` hears where git placed the folder before the scan starts.
Review placeAndScan(const QString &folder, const GitRunner &runner, const CancellationToken &token,
                    const std::function<void(const RepositoryContext &)> &placedFirst = {})
{
    const std::optional<RepositoryTrustScanner::Placement> placed = RepositoryTrustScanner::place(folder, runner, token);
    // A folder git cannot place is no failure of the review; a cancellation still ends it.
    token.throwIfCancelled();
    if (!placed)
        return {RepositoryTrustScanner::scan(folder, runner, token), std::nullopt};
    const RepositoryContext &context = placed->context();
    if (placedFirst)
        placedFirst(context);
    return {RepositoryTrustScanner::scan(context.worktreeRoot, runner, token, placed), context};
}

// The review of the folder the command line names, started as the process starts.
struct Ahead {
    QString folder;
    std::weak_ptr<const GitRunner> runner; // the review that takes it runs on that very runner
    QString gitExecutable; // and with the git it had then
    QStringList leadingArguments;
    GitEnvironment environment; // which decides the configuration files git reads
    std::shared_ptr<Channel<Review>> answer = std::make_shared<Channel<Review>>();
};

struct AheadSlot {
    std::mutex mutex;
    std::optional<Ahead> ahead;
};

AheadSlot &aheadSlot()
{
    static AheadSlot instance;
    return instance;
}

// The review started ahead when it is of `folder` through `runner`. The first call lets go of it
// whether it matches or not, so a later review never finds a stale one.
std::shared_ptr<Channel<Review>> takeAhead(const QString &folder, const GitRunner &runner)
{
    std::optional<Ahead> ahead;
    {
        AheadSlot &slot = aheadSlot();
        const std::lock_guard lock(slot.mutex);
        ahead = std::exchange(slot.ahead, std::nullopt);
    }
    if (!ahead)
        return nullptr;
    if (ahead->folder != folder || ahead->runner.lock().get() != &runner
        || ahead->gitExecutable != runner.gitExecutableURL() || ahead->leadingArguments != runner.leadingArguments()
        || ahead->environment != runner.makeEnvironment(true, false)) {
        ahead->answer->cancel();
        return nullptr;
    }
    return std::move(ahead->answer);
}

// The folder is mostly the root: what waits for the root starts there while git places it, and
// starts again at the root git names if that is another folder.
Review review(const QString &folder, const std::optional<RepositoryContext> &located,
              const std::function<void(const RepositoryContext &)> &onLocated, const GitRunner &runner,
              const CancellationToken &token)
{
    if (located) {
        if (onLocated)
            onLocated(*located);
        return {RepositoryTrustScanner::scan(located->worktreeRoot, runner, token), located};
    }
    const std::shared_ptr<Channel<Review>> ahead = takeAhead(folder, runner);
    std::optional<QString> guessedRoot;
    if (onLocated && QFileInfo(folder).isDir()) {
        const RepositoryContext guess(folder, folder + QStringLiteral("/.git"), folder + QStringLiteral("/.git"));
        guessedRoot = guess.worktreeRoot;
        onLocated(guess);
    }
    const auto toldIfMoved = [&](const RepositoryContext &context) {
        if (onLocated && context.worktreeRoot != guessedRoot)
            onLocated(context);
    };
    Review result;
    if (ahead) {
        // A review that stops waiting stops the one ahead too.
        const CancellationCallback stopAhead(token.stopToken(), [ahead] { ahead->cancel(); });
        std::optional<Review> answer = ahead->next(token);
        if (!answer)
            throw CancelledError();
        result = std::move(*answer);
        if (result.context)
            toldIfMoved(*result.context);
        return result;
    }
    return placeAndScan(folder, runner, token, toldIfMoved);
}

// Without asking: nothing found that could run commands, or the same findings trusted before.
bool passesWithoutAsking(const RepositoryTrustReport &report, const UserDefaults &defaults)
{
    return !report.requiresConfirmation() || RepositoryTrustStore(defaults).isTrusted(report);
}

// A setting from a file other than the repository's own configuration (a submodule's, a linked
// worktree's, an include) says which file it is in, so the user can look it up.
QString otherFileNote(const RepositoryTrustFinding &finding, const QString &directory)
{
    if (finding.kind != RepositoryTrustFinding::Kind::configKey || !finding.origin.startsWith(QLatin1String("file:")))
        return {};
    const QString file = finding.origin.mid(5);
    if (!file.startsWith(QLatin1Char('/')) || file == directory + QStringLiteral("/.git/config"))
        return {};
    const QString prefix = directory + QLatin1Char('/');
    return QStringLiteral(" (in ") + (file.startsWith(prefix) ? file.mid(prefix.size()) : file) + QLatin1Char(')');
}

} // namespace

Alert reviewAlert(const RepositoryTrustReport &report)
{
    Alert alert = proceedOrCancel(QStringLiteral("Trust & Open"), ReturnKey::cancels);
    alert.message = QStringLiteral("Review repository configuration before opening \u201C")
        + QFileInfo(report.directory).fileName() + QStringLiteral("\u201D");
    QStringList lines;
    for (qsizetype i = 0; i < report.findings.size() && i < listedFindingLimit; ++i)
        lines.append(QStringLiteral("\u2022 ") + report.findings.at(i).summaryLine() +
                     otherFileNote(report.findings.at(i), report.directory));
    QString text = QStringLiteral("This repository defines local Git settings or executable hooks that can run "
                                  "commands on your computer:\n\n")
        + lines.join(QLatin1Char('\n'));
    if (report.findings.size() > listedFindingLimit)
        text += QStringLiteral("\n\u2022 \u2026and ") + QString::number(report.findings.size() - listedFindingLimit)
            + QStringLiteral(" more");
    text += QStringLiteral("\n\nPath: ") + report.directory
        + QStringLiteral("\n\nOnly trust and open repositories from sources you trust.");
    alert.informativeText = text;
    return alert;
}

void ensureRepositoryTrusted(QObject *context, const QString &folder, std::shared_ptr<const GitRunner> runner,
                             const UserDefaults &defaults, std::shared_ptr<Confirmer> confirmer,
                             std::function<void(bool)> answered)
{
    reviewRepository(context, folder, std::move(runner), defaults, std::move(confirmer),
                     [answered = std::move(answered)](bool trusted, const std::optional<RepositoryContext> &) {
                         answered(trusted);
                     });
}

void reviewAhead(const QString &folder, std::shared_ptr<const GitRunner> runner)
{
    Ahead ahead{folder, runner, runner->gitExecutableURL(), runner->leadingArguments(),
                runner->makeEnvironment(true, false)};
    EngineCall::startUpkeep(EngineCall::UpkeepPool::io, [folder, runner, answer = ahead.answer](const CancellationToken &) {
        // Dropped or given up by the review that took it: its git children end.
        const auto stop = std::make_shared<CancellationSource>();
        answer->setOnCancel([stop] { stop->cancel(); });
        try {
            (void)answer->send(placeAndScan(folder, *runner, stop->token()));
            answer->close();
        } catch (...) {
            answer->close(std::current_exception());
        }
    });
    std::optional<Ahead> dropped;
    {
        AheadSlot &slot = aheadSlot();
        const std::lock_guard lock(slot.mutex);
        dropped = std::exchange(slot.ahead, std::move(ahead));
    }
    if (dropped)
        dropped->answer->cancel();
}

void discardAhead()
{
    std::optional<Ahead> dropped;
    {
        AheadSlot &slot = aheadSlot();
        const std::lock_guard lock(slot.mutex);
        dropped = std::exchange(slot.ahead, std::nullopt);
    }
    if (dropped)
        dropped->answer->cancel();
}

std::shared_ptr<GitRunner> untrustedReadRunner(const GitRunner &runner)
{
    return UntrustedRead::runner(runner);
}

void reviewRepository(QObject *context, const QString &folder, std::shared_ptr<const GitRunner> runner,
                      const UserDefaults &defaults, std::shared_ptr<Confirmer> confirmer,
                      std::function<void(bool, const std::optional<RepositoryContext> &)> answered,
                      const std::optional<RepositoryContext> &located,
                      std::function<void(const RepositoryContext &)> onLocated, const CancellationToken &token,
                      std::function<void(const RepositoryContext &)> onPassed)
{
    EngineCall::start(
        context,
        [folder, located, onLocated, runner, defaults, onPassed](const CancellationToken &running) {
            Review result = review(folder, located, onLocated, *runner, running);
            result.passesWithoutAsking = passesWithoutAsking(result.report, defaults);
            if (onPassed && result.context && !running.isCancelled() && result.passesWithoutAsking)
                onPassed(*result.context);
            return result;
        },
        [guard = QPointer<QObject>(context), defaults, confirmer, answered](EngineOutcome<Review> outcome) {
            if (!outcome.value) {
                answered(false, std::nullopt);
                return;
            }
            if (outcome.value->passesWithoutAsking) {
                answered(true, outcome.value->context);
                return;
            }
            const RepositoryTrustReport report = std::move(outcome.value->report);
            if (!confirmer) {
                answered(false, std::nullopt);
                return;
            }
            // While the question is open the repository may move or change: its open finds it afresh.
            confirmer->present(reviewAlert(report), [guard, defaults, report, answered](int button) {
                if (!guard)
                    return;
                if (button != 0) {
                    answered(false, std::nullopt);
                    return;
                }
                RepositoryTrustStore(defaults).markTrusted(report);
                answered(true, std::nullopt);
            });
        },
        EngineCallOptions::cancelledBy(token));
}

} // namespace brindlemoor::RepositoryTrustReview
