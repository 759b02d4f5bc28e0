// The program dies (SIGKILL) in the middle of a journaled step while git, which is not killed with
// it, goes on: before the payload pack is complete, while git holds the index lock, after git let it
// go. Whenever it lands, a fresh program undoes the step, every user file is byte for byte as before,
// git fsck passes and no lock file is left. BRINDLEMOOR_FULL_KILL_TRIALS=1 runs the 2,000-file form
// with kills spread over the whole step.

#include "Git/GitEnvironment.h"
#include "Process/ProcessRun.h"

#include "Support/Eventually.h"
#include "Support/FakeExecutable.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestEnvironment.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <chrono>
#include <csignal>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;
using namespace std::chrono_literals;

namespace {

enum class Step { discard, reset };
enum class KillPoint { packBeingWritten, gitHoldsIndexLock, gitReleasedIndexLock, afterDelay };

struct Trial {
    Step step;
    KillPoint point;
    double delaySeconds = 0;
};

std::string describe(const Trial &trial)
{
    const char *points[] = {"while the pack is written", "while git holds the index lock",
                            "after git released the index lock", "after a delay"};
    return std::string(trial.step == Step::discard ? "discard " : "hard reset ") +
           points[static_cast<int>(trial.point)] +
           (trial.point == KillPoint::afterDelay ? " of " + std::to_string(trial.delaySeconds) + " s" : "");
}

bool fullTrials()
{
    return qEnvironmentVariableIsSet("BRINDLEMOOR_FULL_KILL_TRIALS");
}

ProcessLaunchSpec stepProgram(const QStringList &arguments)
{
    ProcessLaunchSpec spec;
    spec.executable = journaledStepChildPath();
    spec.arguments = arguments;
    spec.workingDirectory = testTemporaryRoot();
    spec.environment = encodeEnvironment(currentProcessEnvironment());
    return spec;
}

// Every file of the worktree outside .git, with its bytes.
QMap<QString, QByteArray> userFiles(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(QLatin1String(".git/")))
            continue;
        QFile file(path);
        files.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

QStringList lockFiles(const QString &gitDir)
{
    QStringList locks;
    QDirIterator it(gitDir, {QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        locks.append(it.next());
    return locks;
}

// Whether any process works in the folder: git that outlived the killed program, or its filter.
bool processRunsIn(const QString &folder)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        (void)entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QString cwd = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/cwd")).symLinkTarget();
        if (cwd == folder || cwd.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Sees files being created in one folder the moment they are, so a kill lands while the pack is
// being written rather than whenever a poll happens to look.
class CreationWatch final {
public:
    explicit CreationWatch(const QString &folder)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
          m_watch(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE))
    {
    }
    CreationWatch(const CreationWatch &) = delete;
    CreationWatch &operator=(const CreationWatch &) = delete;
    ~CreationWatch() { ::close(m_fd); }

    [[nodiscard]] bool waitFor(const QByteArray &suffix, std::chrono::milliseconds deadline)
    {
        if (m_watch < 0)
            return false;
        const auto giveUp = std::chrono::steady_clock::now() + deadline;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t offset = 0; n > 0 && offset < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                if (event->len > 0 && QByteArray(event->name).endsWith(suffix))
                    return true;
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    int m_watch;
};

// A repository of many modified files, one of which git can only check out through a filter that
// waits for the test, so a kill can land while git holds the index lock part-way through its files.
class CrashTrial {
public:
    CrashTrial(Step step, int fileCount) : m_step(step)
    {
        repository.git({QStringLiteral("config"), QStringLiteral("filter.gate.clean"), QStringLiteral("cat")});
        repository.git({QStringLiteral("config"), QStringLiteral("filter.gate.smudge"),
                        QLatin1Char('"') + testChildPath() + QStringLiteral("\" gate \"") + m_state.path() +
                            QLatin1Char('"')});
        repository.writeFile(QStringLiteral(".gitattributes"), "*-gate.txt filter=gate\n");
        const auto write = [&](const QByteArray &version) {
            for (int i = 0; i < fileCount; ++i)
                repository.writeFile(fileName(i), content(i, version));
            repository.writeFile(gateName(fileCount), content(-1, version));
        };
        write("committed");
        repository.commitAll(QStringLiteral("first"));
        if (step == Step::reset) {
            write("second");
            repository.commitAll(QStringLiteral("second"));
        }
        write("edited");
        // Staged edits, a deleted file and, for the discard, untracked ones the step removes.
        repository.git({QStringLiteral("add"), fileName(1), fileName(2)});
        repository.writeFile(fileName(2), content(2, "edited again"));
        repository.removeFile(fileName(3));
        if (step == Step::discard) {
            repository.writeFile(QStringLiteral("untracked/one.txt"), "new\n");
            repository.writeFile(QStringLiteral("untracked-two.txt"), "newer\n");
        }
        m_before = userFiles(repository.path());
        m_headBefore = repository.headOid();
        m_indexBefore = repository.git({QStringLiteral("ls-files"), QStringLiteral("-s")});
    }

    void run(const Trial &trial)
    {
        const bool gated = trial.point == KillPoint::gitHoldsIndexLock || trial.point == KillPoint::gitReleasedIndexLock;
        if (!gated)
            openGate();
        QStringList arguments{trial.step == Step::discard ? QStringLiteral("discard") : QStringLiteral("reset"),
                              repository.path(), storeFile(), payloadFolder()};
        if (trial.step == Step::reset)
            arguments.append(QStringLiteral("HEAD~1"));
        QDir().mkpath(payloadFolder());
        CreationWatch payloads(payloadFolder());
        const auto program = Subprocess::spawn(stepProgram(arguments));

        switch (trial.point) {
        case KillPoint::packBeingWritten:
            // The partial pack appears with the first file copied into it.
            ASSERT_TRUE(payloads.waitFor(".pack.partial", 60s));
            break;
        case KillPoint::gitHoldsIndexLock:
            ASSERT_TRUE(eventually([&] { return QFile::exists(m_state.filePath(QStringLiteral("entered"))); }, 60s));
            ASSERT_TRUE(QFile::exists(repository.gitDir() + QStringLiteral("/index.lock")));
            break;
        case KillPoint::gitReleasedIndexLock:
            ASSERT_TRUE(eventually([&] { return QFile::exists(m_state.filePath(QStringLiteral("entered"))); }, 60s));
            openGate();
            ASSERT_TRUE(eventually([&] { return !QFile::exists(repository.gitDir() + QStringLiteral("/index.lock")); },
                                   60s));
            break;
        case KillPoint::afterDelay:
            // Only the full form: a kill at a moment chosen by the clock rather than by an event.
            std::this_thread::sleep_for(std::chrono::duration<double>(trial.delaySeconds));
            break;
        }
        // The program only: git runs in its own process group and goes on without it.
        ::kill(program->pid(), SIGKILL);
        openGate();
        (void)program->waitForExit();

        ProcessRunOptions undoOptions;
        undoOptions.timeoutSeconds = 120;
        const ProcessRunOutcome undo = runProcess(
            stepProgram({QStringLiteral("undo"), repository.path(), storeFile(), payloadFolder()}), undoOptions);
        // 3: nothing to undo, which is right only when the step had changed nothing yet.
        EXPECT_TRUE(undo.status.exitCode == 0 || undo.status.exitCode == 3) << undo.stderrBytes.toStdString();

        EXPECT_TRUE(eventually([&] { return !processRunsIn(repository.path()); }, 60s));
        EXPECT_EQ(changedFiles(), QString());
        EXPECT_EQ(repository.headOid().toStdString(), m_headBefore.toStdString());
        EXPECT_TRUE(repository.git({QStringLiteral("ls-files"), QStringLiteral("-s")}) == m_indexBefore);
        const GitOutput fsck = repository.gitAllowingFailure({QStringLiteral("fsck"), QStringLiteral("--no-progress")});
        EXPECT_EQ(fsck.exitCode, 0) << fsck.err.toStdString();
        EXPECT_EQ(lockFiles(repository.gitDir()).join(u' ').toStdString(), "");
    }

    // How long the whole step takes when nothing kills it, to spread kills over it.
    double measureStep()
    {
        openGate();
        const auto start = std::chrono::steady_clock::now();
        QStringList arguments{m_step == Step::discard ? QStringLiteral("discard") : QStringLiteral("reset"),
                              repository.path(), storeFile(), payloadFolder()};
        if (m_step == Step::reset)
            arguments.append(QStringLiteral("HEAD~1"));
        const ProcessRunOutcome outcome = runProcess(stepProgram(arguments), {});
        EXPECT_EQ(outcome.status.exitCode, 0) << outcome.stderrBytes.toStdString();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    TestRepository repository = TestRepository::init();

private:
    static QString fileName(int i) { return QStringLiteral("src/f%1.txt").arg(i, 4, 10, QLatin1Char('0')); }
    // Sorts among the others, so git has written about half of the files when it reaches the gate.
    static QString gateName(int count) { return QStringLiteral("src/f%1-gate.txt").arg(count / 2, 4, 10, QLatin1Char('0')); }
    static QByteArray content(int i, const QByteArray &version)
    {
        // Some kilobytes each, so writing the pack takes a moment.
        return (version + ' ' + QByteArray::number(i) + '\n').repeated(1000);
    }

    // The files that are not as they were before the step, counted and the first few named.
    [[nodiscard]] QString changedFiles() const
    {
        const QMap<QString, QByteArray> after = userFiles(repository.path());
        QStringList changed;
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (!after.contains(it.key()) || after.value(it.key()) != it.value())
                changed.append(it.key());
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!m_before.contains(it.key()))
                changed.append(it.key() + QStringLiteral(" (new)"));
        }
        if (changed.isEmpty())
            return {};
        return QString::number(changed.size()) + QStringLiteral(" changed: ") + changed.mid(0, 5).join(u", ");
    }

    void openGate() const
    {
        QFile open(m_state.filePath(QStringLiteral("open")));
        (void)open.open(QIODevice::WriteOnly);
    }
    [[nodiscard]] QString storeFile() const { return m_state.filePath(QStringLiteral("store.sqlite")); }
    [[nodiscard]] QString payloadFolder() const { return m_state.filePath(QStringLiteral("undo-payloads")); }

    Step m_step;
    TemporaryDirectory m_state{QStringLiteral("crash-state")};
    QMap<QString, QByteArray> m_before;
    QString m_headBefore;
    QByteArray m_indexBefore;
};

} // namespace

namespace {

// One test per step, so each stays well inside the test time limit on a busy machine.
void killAndUndoEverywhere(Step step)
{
    const int files = fullTrials() ? 2000 : 300;
    std::vector<Trial> trials;
    for (const KillPoint point :
         {KillPoint::packBeingWritten, KillPoint::gitHoldsIndexLock, KillPoint::gitReleasedIndexLock})
        trials.push_back({step, point});
    if (fullTrials()) {
        const double length = CrashTrial(step, files).measureStep();
        for (int i = 1; i <= 20; ++i)
            trials.push_back({step, KillPoint::afterDelay, length * i / 21.0});
    }
    for (const Trial &trial : trials) {
        SCOPED_TRACE(describe(trial));
        CrashTrial(trial.step, files).run(trial);
    }
}

} // namespace

TEST(UndoCrashSafetyTest, AKilledDiscardIsUndoneWhereverTheKillLands)
{
    killAndUndoEverywhere(Step::discard);
}

TEST(UndoCrashSafetyTest, AKilledResetIsUndoneWhereverTheKillLands)
{
    killAndUndoEverywhere(Step::reset);
}
