#include "Process/Subprocess.h"

#include "Platform/PathBytes.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Owns the argument and environment byte strings for the lifetime of one posix_spawn call.
class CStringList {
public:
    void add(QByteArray bytes) { m_storage.push_back(std::move(bytes)); }
    char **pointers()
    {
        m_pointers.clear();
        for (QByteArray &bytes : m_storage)
            m_pointers.push_back(bytes.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

// Both ends of a new pipe, closed on exec.
struct Pipe {
    FileDescriptor read;
    FileDescriptor write;

    [[nodiscard]] bool open()
    {
        std::array<int, 2> ends{-1, -1};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0)
            return false;
        read.reset(ends[0]);
        write.reset(ends[1]);
        return true;
    }
};

} // namespace

ProcessLaunchError::ProcessLaunchError(int errorNumber, const QString &executable, const QString &workingDirectory)
    : EngineError(QStringLiteral("Could not start %1 in %2: %3")
                      .arg(executable, workingDirectory, QString::fromLocal8Bit(std::strerror(errorNumber)))),
      m_errorNumber(errorNumber)
{
}

std::unique_ptr<Subprocess> Subprocess::spawn(const ProcessLaunchSpec &spec)
{
    Pipe in;
    Pipe out;
    Pipe err;
    FileDescriptor devNull;
    if (!out.open() || !err.open() || (spec.stdinPipe && !in.open()))
        throw ProcessLaunchError(errno, spec.executable, spec.workingDirectory);
    if (!spec.stdinPipe) {
        devNull.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!devNull.isOpen())
            throw ProcessLaunchError(errno, spec.executable, spec.workingDirectory);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray directory = encodePathBytes(spec.workingDirectory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawn_file_actions_adddup2(&actions, spec.stdinPipe ? in.read.get() : devNull.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    // Nothing of ours beyond the three standard descriptors reaches the child, CLOEXEC or not.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Ignored signals survive exec; git must see SIGPIPE and friends at their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM})
        sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own, so a stop reaches what the child starts (an alias's shell, hooks) too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const QByteArray executable = encodePathBytes(spec.executable);
    CStringList argv;
    argv.add(executable);
    for (const QString &argument : spec.arguments)
        argv.add(encodePathBytes(argument));
    CStringList envp;
    for (const QByteArray &entry : spec.environment)
        envp.add(entry);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, executable.constData(), &actions, &attributes, argv.pointers(),
                                 envp.pointers());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        throw ProcessLaunchError(rc, spec.executable, spec.workingDirectory);

    // The child's ends (and /dev/null) close as this scope ends; ours move into the handle.
    std::unique_ptr<Subprocess> child(new Subprocess());
    child->m_pid = pid;
    child->m_stdin = std::move(in.write);
    child->m_stdout = std::move(out.read);
    child->m_stderr = std::move(err.read);
    child->m_pidFd.reset(openPidFd(pid));
    return child;
}

Subprocess::~Subprocess()
{
    closeStdin();
    closeStdout();
    closeStderr();
    if (m_pid > 0 && !m_reaped) {
        if (!pollExit())
            sendSignal(SIGKILL);
        waitForExit();
    }
}

bool Subprocess::sendSignal(int signalNumber)
{
    if (m_reaped || m_pid <= 0)
        return false;
    // The group lives at least as long as its unreaped leader, so its id still names our child's.
    // A child that moved itself to another group is still reached on its own.
    return ::kill(-m_pid, signalNumber) == 0 || ::kill(m_pid, signalNumber) == 0;
}

std::optional<ProcessExitStatus> Subprocess::pollExit()
{
    if (!m_status)
        noteExit(WNOHANG);
    return m_status;
}

void Subprocess::noteExit(int blocking)
{
    // WNOWAIT leaves the child a zombie: its pid, and so its group's id, stay ours until reap().
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | blocking);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // Not our child any more; nothing left to wait for or to signal.
        m_status = ProcessExitStatus{};
        m_reaped = true;
    } else if (info.si_pid == m_pid) {
        ProcessExitStatus status;
        if (info.si_code == CLD_EXITED)
            status.exitCode = info.si_status;
        else
            status.signal = info.si_status;
        m_status = status;
    }
}

void Subprocess::reap()
{
    if (m_reaped)
        return;
    pid_t rc;
    do {
        rc = ::waitpid(m_pid, nullptr, 0);
    } while (rc < 0 && errno == EINTR);
    m_reaped = true;
}

ProcessExitStatus Subprocess::waitForExit()
{
    if (!m_status)
        noteExit(0);
    if (!m_status)
        m_status = ProcessExitStatus{};
    reap();
    return *m_status;
}

bool Subprocess::groupHasLiveMembers() const
{
    return m_pid > 0 && processGroupHasLiveMembers(m_pid);
}

bool processGroupHasLiveMembers(pid_t group)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    char path[300];
    char line[512];
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        line[n] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, so fields start after the last ')'.
        const char *fields = std::strrchr(line, ')');
        char state = 0;
        int ppid = 0;
        int pgrp = 0;
        if (!fields || std::sscanf(fields + 1, " %c %d %d", &state, &ppid, &pgrp) != 3)
            continue;
        if (pgrp == group && state != 'Z' && state != 'X') {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace brindlemoor
