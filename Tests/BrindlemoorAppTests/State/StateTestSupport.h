#pragma once
// What the state tests share: a clock moved by hand, alerts answered from a script, waits with a
// deadline, and a harness that builds state objects on a private defaults file and database.

#include "State/AppState.h"
#include "Support/Clock.h"
#include "Support/Confirmer.h"

#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <QColor>
#include <QPointer>
#include <QUuid>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brindlemoor::test {

class ManualClock final : public Clock {
public:
    ManualClock();

    [[nodiscard]] QDateTime now() const override { return m_now; }
    void sleep(std::chrono::milliseconds delay, const CancellationToken &token, QObject *context,
               std::function<void()> fire) override;

    // Moves time on by `step`, firing every sleep that falls due on the way, earliest first; a sleep
    // begun by a firing callback fires too when it falls due within the step.
    void advance(std::chrono::milliseconds step);
    // Sleeps neither fired nor cancelled.
    [[nodiscard]] int pendingSleeps() const;

private:
    struct Sleep {
        QDateTime due;
        quint64 order;
        CancellationToken token;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    QDateTime m_now;
    quint64 m_nextOrder = 0;
    std::vector<Sleep> m_sleeps;
};

class ScriptedConfirmer final : public Confirmer {
public:
    void present(const Alert &alert, std::function<void(int button)> answered) override
    {
        alerts.append(alert);
        answered(answers.isEmpty() ? 0 : answers.takeFirst());
    }
    QList<Alert> alerts;
    // The buttons chosen, one alert after another; the first button once they have run out.
    QList<int> answers;
};

class RecordingUpdateChecks final : public UpdateChecks {
public:
    void applyPreferences(const AppPreferences &preferences) override { applied.append(preferences); }
    QList<AppPreferences> applied;
};

// Processes events (deferred deletions too) until `condition` holds; false when `timeoutMs` passed first.
[[nodiscard]] bool eventually(const std::function<bool()> &condition, int timeoutMs = 30000);
// Any other condition goes through that one. A template, so that a file which also sees
// Support/Eventually.h's (which polls without letting events run) fails to compile on a bare
// eventually(condition) rather than quietly waiting without events.
template <class Condition>
[[nodiscard]] bool eventually(Condition condition, int timeoutMs = 30000)
{
    return eventually(std::function<bool()>(std::move(condition)), timeoutMs);
}
[[nodiscard]] bool waitForStartup(const AppState &state);
// The keys a spy on a state object's changed signal saw, in order.
template <class Key = StateKey>
[[nodiscard]] QList<Key> changedKeys(const QSignalSpy &spy)
{
    QList<Key> keys;
    for (const QList<QVariant> &arguments : spy)
        keys.append(static_cast<Key>(arguments.at(0).toInt()));
    return keys;
}
template <class Key>
[[nodiscard]] int changeCount(const QSignalSpy &spy, Key key)
{
    return static_cast<int>(changedKeys<Key>(spy).count(key));
}
// Adds one to `counter` at every change of what the status bar shows (the status texts, the last
// error, the activities), as it happens.
void countStatusBarChanges(AppState &state, int &counter);
// Adds one to `counter` at every change of the source's value of `key`, as it happens.
template <class Key>
QMetaObject::Connection countChanges(TrackedObject &source, Key key, int &counter)
{
    return QObject::connect(&source, &TrackedObject::changed, &source, [&counter, key](int changed) {
        if (changed == static_cast<int>(key))
            ++counter;
    });
}

class StateHarness final {
public:
    // The defaults file starts with preferences that keep start-up quick: no login shell, no disk index.
    StateHarness();

    [[nodiscard]] QString storePath() const { return m_folder.filePath(QStringLiteral("data/brindlemoor.sqlite")); }
    [[nodiscard]] const UserDefaults &defaults() const { return m_defaults; }
    [[nodiscard]] UserDefaults &defaults() { return m_defaults; }
    [[nodiscard]] const TemporaryDirectory &folder() const { return m_folder; }
    void storePreferences(const std::function<void(AppPreferences &)> &edit);

    [[nodiscard]] AppStateSetup setup() const;
    [[nodiscard]] std::unique_ptr<AppState> make() const { return make(setup()); }
    [[nodiscard]] std::unique_ptr<AppState> make(AppStateSetup setup) const;
    // Made and past its start-up task.
    [[nodiscard]] std::unique_ptr<AppState> started() const;

    // The keyring service of this harness's secret custom variables, on the test session's Secret Service.
    const QString environmentSecretsService =
        QStringLiteral("brindlemoor-test-environment-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const std::shared_ptr<ScriptedConfirmer> confirmer = std::make_shared<ScriptedConfirmer>();
    const std::shared_ptr<QList<AppAppearanceMode>> appliedAppearances = std::make_shared<QList<AppAppearanceMode>>();

private:
    TemporaryDirectory m_folder{QStringLiteral("state")};
    UserDefaults m_defaults{m_folder.filePath(QStringLiteral("Brindlemoor.conf"))};
};

// The value a git child of the runner would get for `name`; empty when it gets none.
[[nodiscard]] QString runnerEnvironmentValue(const GitRunner &runner, const QString &name);

// Opens the repository on the state's runner and store and shows it as the window's workspace.
void showRepository(AppState &state, const QString &path);

// A history row of nothing but the commit's id, which is all the commit selection reads.
[[nodiscard]] CommitGraphRow commitRow(const QString &oid);
// Starts a load that reports its end through the callback it is given, and waits for that end.
[[nodiscard]] bool finishes(const std::function<void(std::function<void()> done)> &load);
// Starts a load that answers through the callback it is handed, and waits for the answer; none when
// it did not come in time.
template <class Value, class Load>
[[nodiscard]] std::optional<Value> answerOf(const Load &load)
{
    std::optional<Value> answered;
    load([&](Value value) { answered = std::move(value); });
    if (!eventually([&] { return answered.has_value(); }))
        return std::nullopt;
    return answered;
}
// The same, as a test failure and an empty value when the answer did not come in time.
template <class Value, class Load>
[[nodiscard]] Value awaitedAnswer(const Load &load)
{
    std::optional<Value> answered = answerOf<Value>(load);
    EXPECT_TRUE(answered.has_value());
    return answered ? std::move(*answered) : Value{};
}
// Starts an action that reports its outcome through the callback it is handed, and waits for it; a
// test failure, and an empty outcome, when none came in time.
template <class Start>
[[nodiscard]] ActionOutcome awaitedOutcome(const Start &start)
{
    return awaitedAnswer<ActionOutcome>(start);
}
// Refreshes the working copy and the refs, and waits for the refresh's end.
[[nodiscard]] bool refreshes(AppState &state);

// An image of `size` filled with `colour`, encoded as PNG.
[[nodiscard]] QByteArray pngBytes(QSize size, const QColor &colour);

// Writes the hook `name` into the hooks folder with `mode`, and reads one back (empty when there is none).
void writeHook(const QString &hooksFolder, const QString &name, const QByteArray &content, unsigned mode);
[[nodiscard]] QByteArray readHook(const QString &hooksFolder, const QString &name);

// Waits until the action of that title has ended, lets the refresh after it publish, and answers
// the status text ("<title> succeeded", "<title> failed", or what the status still says).
[[nodiscard]] QString actionOutcome(AppState &state, const QString &title);

// Refreshes, then selects `path` in the working copy with its unstaged diff on screen, as read now,
// and the index blob that diff was read against.
[[nodiscard]] bool showWorkingDiff(AppState &state, const QString &path);

// A repository of two commits, slow.txt and then fast.txt, each changed since: the fixture of the
// superseded-load tests, whose git is made to hang on the slow file and pause on the fast one.
[[nodiscard]] TestRepository slowAndFastChanges();
// A git for the state's runner: `script`, written into `folder` as an executable named git. Its path, or
// an empty one when it could not be written.
[[nodiscard]] QString writeGitScript(const TemporaryDirectory &folder, const QByteArray &script);
// A git for the state's runner, written into `folder`: the first run whose " $PWD $* " matches the
// shell pattern `hangs` records its process id and hangs as that very process; every later match,
// and every run matching `pauses`, waits half a second first, so that a cancelled child has its
// moment to end before a newer result lands.
[[nodiscard]] QString writeGitThatHangs(const TemporaryDirectory &folder, const QByteArray &hangs,
                                        const QByteArray &pauses);
// A git for the state's runner, written into `folder`: every run whose " $* " matches the shell
// pattern `fails` ends with status 128 and a message, after doing what the real git does when
// `runsFirst` (a listing that breaks after its output).
[[nodiscard]] QString writeGitThatFails(const TemporaryDirectory &folder, const QByteArray &fails, bool runsFirst);
// The id of the run that hangs, once it does; 0 when none did within the deadline.
[[nodiscard]] qint64 hungGitChild(const TemporaryDirectory &folder);
[[nodiscard]] bool processIsGone(qint64 pid);

} // namespace brindlemoor::test
