/*
 * Lets tests drive a state object step by step: time moves when a test moves it, and queued work
 * gets on while a wait loop processes events. The harness first stores quick preferences, then
 * hands out state objects that share its clock, confirmer and list of appearances. Helpers for
 * loads and actions start the work or watch its visible result, and wait for it through that same
 * loop with a deadline. Others write substitute git scripts that hang, pause or fail, so that a
 * test can catch a load half way.
 */
#include "State/StateTestSupport.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"

#include "Git/GitRunner.h"
#include "Repository/GitRepositoryService.h"

#include "TestEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QDeadlineTimer>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brindlemoor::test {

ManualClock::ManualClock() : m_now(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()) {}

// Nothing fires from here, not even a sleep of zero length: the callback waits in the list for the
// next advance. The order number grows with each call, so two sleeps due at the same moment fire
// in the order they were begun.
void ManualClock::sleep(std::chrono::milliseconds delay, const CancellationToken &token, QObject *context,
                        std::function<void()> fire)
{
    m_sleeps.push_back({m_now.addMSecs(delay.count()), m_nextOrder++, token, context, std::move(fire)});
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const QDateTime target = m_now.addMSecs(step.count());
    for (;;) {
        const auto next = std::min_element(m_sleeps.begin(), m_sleeps.end(), [](const Sleep &a, const Sleep &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_sleeps.end() || next->due > target)
            break;
        // The sleep leaves the list before its callback runs, because the callback may begin
        // another sleep, and growing the vector would invalidate the iterator.
        Sleep due = std::move(*next);
        m_sleeps.erase(next);
        // The callback must see its own due time as now. In an advance of 100 ms, a sleep due at
        // 30 that begins another of 50 gets 80 and fires in the same step; one more of 50 falls at
        // 130 and stays.
        m_now = due.due;
        // A cancelled sleep, or one whose context object has been destroyed, has already left the
        // list and is dropped without a call.
        if (!due.token.isCancelled() && due.context)
            due.fire();
    }
    m_now = target;
}

int ManualClock::pendingSleeps() const
{
    // Cancelled sleeps stay in the list until their due time is reached, so the size of the list
    // would count too many.
    return static_cast<int>(std::count_if(m_sleeps.begin(), m_sleeps.end(), [](const Sleep &sleep) {
        return !sleep.token.isCancelled() && sleep.context;
    }));
}

bool eventually(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is looked at before the deadline, so one that already holds succeeds without
    // any event being processed.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // Outside a running event loop deferred deletions wait for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool waitForStartup(const AppState &state)
{
    return eventually([&] { return state.isStartupComplete(); });
}

void countStatusBarChanges(AppState &state, int &counter)
{
    static const QSet<int> shown{int(StateKey::statusMessage), int(StateKey::lastError),
                                 int(StateKey::activeActivities), int(StateKey::transientStatusMessage)};
    // The counter is held by reference and must outlive the state object, which is both sender and
    // context of this connection.
    QObject::connect(&state, &TrackedObject::changed, &state, [&counter](int key) {
        if (shown.contains(key))
            ++counter;
    });
}

StateHarness::StateHarness()
{
    storePreferences([](AppPreferences &) {});
}

void StateHarness::storePreferences(const std::function<void(AppPreferences &)> &edit)
{
    const AppPreferencesPersistence persistence(m_defaults);
    // The first call finds no stored preferences and starts from the quick ones. Later calls load
    // what is stored, so edits add up and one changed field leaves the others as they were.
    AppPreferences preferences = m_defaults.contains(AppPreferencesPersistence::key) ? persistence.load() : [] {
        AppPreferences quick = AppPreferences::makeDefault();
        quick.requestLoginShellEnvironment = false;
        quick.autoIndexGitRepositories = false;
        return quick;
    }();
    edit(preferences);
    persistence.save(preferences);
}

AppStateSetup StateHarness::setup() const
{
    AppStateSetup setup;
    setup.storeURL = storePath();
    setup.defaults = m_defaults;
    setup.clock = clock;
    setup.confirmer = confirmer;
    // The lambda holds its own share of the list, so a state object can still report an appearance
    // after the harness is gone.
    setup.applyAppearance = [appearances = appliedAppearances](AppAppearanceMode mode) { appearances->append(mode); };
    // A request to exit does nothing here, which keeps the test process running.
    setup.exitProcess = [](int) {};
    setup.environmentSecretsService = environmentSecretsService;
    return setup;
}

std::unique_ptr<AppState> StateHarness::make(AppStateSetup setup) const
{
    return std::make_unique<AppState>(std::move(setup));
}

std::unique_ptr<AppState> StateHarness::started() const
{
    std::unique_ptr<AppState> state = make();
    // A function that returns a value cannot use a fatal assertion, so a start-up that times out
    // is thrown and fails the calling test.
    if (!waitForStartup(*state))
        throw std::runtime_error("the state object's start-up did not finish");
    return state;
}

QString runnerEnvironmentValue(const GitRunner &runner, const QString &name)
{
    const GitEnvironment environment = runner.makeEnvironment(false, false);
    const auto found = environment.find(name);
    return found == environment.end() ? QString() : found->second;
}

void showRepository(AppState &state, const QString &path)
{
    state.session().activeService = GitRepositoryService::open(path, state.runner(), state.store(), state.undoPayloadDir());
    state.appMode = AppViewMode::repositoryWorkspace;
}

CommitGraphRow commitRow(const QString &oid)
{
    CommitRecord record;
    record.oid = oid;
    CommitGraphRow row;
    row.commit = record;
    return row;
}

bool finishes(const std::function<void(std::function<void()> done)> &load)
{
    bool done = false;
    load([&] { done = true; });
    // A load that calls back before it returns is covered too: the flag is then already set at the
    // first look.
    return eventually([&] { return done; });
}

bool refreshes(AppState &state)
{
    return finishes([&](std::function<void()> done) { state.session().refreshWorkingCopyAndRefs(std::move(done)); });
}

QByteArray pngBytes(QSize size, const QColor &colour)
{
    // This format has no alpha channel, so a translucent colour comes out opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeHook(const QString &hooksFolder, const QString &name, const QByteArray &content, unsigned mode)
{
    const QString path = hooksFolder + QLatin1Char('/') + name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // The mode is set after the write and by chmod, which the umask does not narrow, so the hook
    // ends up with exactly the bits asked for.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray readHook(const QString &hooksFolder, const QString &name)
{
    QFile file(hooksFolder + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString actionOutcome(AppState &state, const QString &title)
{
    // The final text alone is not enough: the action counts as ended once no activity is listed
    // either.
    const bool ended = eventually([&] {
        const QString &status = state.statusMessage.get();
        return (status == title + QStringLiteral(" succeeded") || status == title + QStringLiteral(" failed")) &&
               state.activeActivities.get().isEmpty();
    });
    // Let the refresh that follows a success publish before the next step reads the state.
    (void)refreshes(state);
    // The prefix makes a timed-out action differ from both expected texts, and the failure message
    // then shows where the status stood.
    return ended ? state.statusMessage.get() : QStringLiteral("(still running) ") + state.statusMessage.get();
}

bool showWorkingDiff(AppState &state, const QString &path)
{
    if (!refreshes(state))
        return false;
    const auto &snapshot = state.session().status.get();
    if (!snapshot)
        return false;
    const auto entry = std::find_if(snapshot->entries.cbegin(), snapshot->entries.cend(),
                                    [&](const WorkingTreeEntry &e) { return e.path == path; });
    if (entry == snapshot->entries.cend())
        return false;
    const std::shared_ptr<GitRepositoryService> service = state.session().activeService.get();
    state.workingCopy().selectedEntry = *entry;
    state.workingCopy().selectedEntryIsStaged = false;
    state.workingCopy().currentDiff = service->reads().diffWorkingCopy(path, false, state.workingCopy().diffOptions(),
                                                         GitRepositoryService::diffHardCapBytes);
    // The name ":path" stands for the file's blob in the index. An untracked file has none, so the
    // command fails and no expected id is stored.
    const GitCommandResult blob = state.runner()->run({QStringLiteral("rev-parse"), QStringLiteral(":") + path},
                                                      service->context().worktreeRoot, GitRunOptions::probe());
    state.workingCopy().currentDiffExpectedIndexOID =
        blob.succeeded() ? std::optional<QString>(blob.stdoutString().trimmed()) : std::nullopt;
    return true;
}

TestRepository slowAndFastChanges()
{
    TestRepository repository = TestRepository::init();
    repository.commitFile(QStringLiteral("slow.txt"), "a\n", QStringLiteral("slow"));
    repository.commitFile(QStringLiteral("fast.txt"), "b\n", QStringLiteral("fast"));
    repository.writeFile(QStringLiteral("slow.txt"), "changed\n");
    repository.writeFile(QStringLiteral("fast.txt"), "changed\n");
    return repository;
}

QString writeGitScript(const TemporaryDirectory &folder, const QByteArray &text)
{
    const QString path = folder.filePath(QStringLiteral("git"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(text);
    // The script is closed before anyone runs it, since Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

QString writeGitThatHangs(const TemporaryDirectory &folder, const QByteArray &hangs, const QByteArray &pauses)
{
    const QByteArray pids = folder.filePath(QStringLiteral("pids")).toUtf8();
    const QByteArray hung = folder.filePath(QStringLiteral("hung")).toUtf8();
    // Of several matching runs just one succeeds in making the folder, so exactly one hangs even
    // when they start together. The exec turns the shell into the sleep under the same process id,
    // so the recorded id is that of the process that hangs, not of a parent that could end before
    // it.
    return writeGitScript(folder, "#!/bin/sh\ncase \" $PWD $* \" in\n  " + hangs + ")\n    if mkdir \"" + hung
                                      + "\" 2>/dev/null; then echo $$ >> \"" + pids
                                      + "\"; exec sleep 60; fi\n    sleep 0.5 ;;\n  " + pauses
                                      + ") sleep 0.5 ;;\nesac\nexec \"" + gitExecutablePath().toUtf8()
                                      + "\" \"$@\"\n");
}

QString writeGitThatFails(const TemporaryDirectory &folder, const QByteArray &fails, bool runsFirst)
{
    const QByteArray git = "\"" + gitExecutablePath().toUtf8() + "\"";
    // With runsFirst the real git runs without exec, so the shell comes back to print the message
    // and exit with 128 whatever git returned. Runs that do not match are handed over by exec.
    return writeGitScript(folder, "#!/bin/sh\ncase \" $* \" in\n  " + fails + ")\n    "
                                      + (runsFirst ? git + " \"$@\"\n    " : QByteArray())
                                      + "echo 'fatal: the run broke' >&2; exit 128 ;;\nesac\nexec " + git
                                      + " \"$@\"\n");
}

qint64 hungGitChild(const TemporaryDirectory &folder)
{
    QFile pids(folder.filePath(QStringLiteral("pids")));
    // The shell creates the file before it writes the id, so an existing but empty file is not yet
    // an answer.
    if (!eventually([&] { return pids.exists() && pids.size() > 0; }) || !pids.open(QIODevice::ReadOnly))
        return 0;
    return pids.readAll().trimmed().toLongLong();
}

bool processIsGone(qint64 pid)
{
    // Signal 0 delivers nothing and just asks whether the process exists. A child that has ended
    // but has not been reaped still exists, so this also waits for its parent to collect it.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace brindlemoor::test
