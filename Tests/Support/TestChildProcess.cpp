// A stand-in for git in the process-layer tests: it misbehaves on request (hangs, floods, crashes,
// ignores SIGTERM, leaves grandchildren behind, fails with git's lock-file message, writes CR
// progress) so the runner's handling can be checked. It is also the filter the crash-safety tests
// hold git up with.
//   brindlemoor-test-child <mode> [arguments]

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(3);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const std::string &text)
{
    writeAll(fd, text.data(), text.size());
}

int counterValue(const char *path)
{
    int value = 0;
    if (FILE *file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%d", &value) != 1)
            value = 0;
        std::fclose(file);
    }
    if (FILE *file = std::fopen(path, "w")) {
        std::fprintf(file, "%d\n", value + 1);
        std::fclose(file);
    }
    return value;
}

// Written under a temporary name and renamed, so a reader never sees half a number.
void writePidFile(const char *path)
{
    const std::string temporary = std::string(path) + ".tmp";
    if (FILE *file = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
        std::fclose(file);
        std::rename(temporary.c_str(), path);
    }
}

bool waitForFile(const std::string &path, int seconds)
{
    struct stat info {};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (::stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int copyStdinToStdout()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 2;
        }
        writeAll(1, buffer, static_cast<size_t>(n));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 64;
    const std::string mode = argv[1];

    if (mode == "exit") { // exit CODE [STDOUT] [STDERR]
        if (argc > 3)
            writeText(1, argv[3]);
        if (argc > 4)
            writeText(2, argv[4]);
        return std::atoi(argv[2]);
    }
    if (mode == "sleep") { // sleep SECONDS
        ::sleep(static_cast<unsigned>(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "ignore-term") { // ignore-term SECONDS
        std::signal(SIGTERM, SIG_IGN);
        writeText(1, "ready\n");
        for (int i = 0; i < std::atoi(argv[2]); ++i)
            ::sleep(1);
        return 0;
    }
    if (mode == "print") { // print BYTES [EXIT]
        const long total = std::atol(argv[2]);
        std::string block(65536, 'x');
        for (long written = 0; written < total;) {
            const long n = std::min<long>(static_cast<long>(block.size()), total - written);
            writeAll(1, block.data(), static_cast<size_t>(n));
            written += n;
        }
        return argc > 3 ? std::atoi(argv[3]) : 0;
    }
    if (mode == "flood") { // writes until stopped
        std::string block(65536, 'y');
        for (;;)
            writeAll(1, block.data(), block.size());
    }
    if (mode == "echo-stdin") // copies standard input to standard output
        return copyStdinToStdout();
    if (mode == "raise") { // raise SIGNAL
        std::signal(std::atoi(argv[2]), SIG_DFL);
        std::raise(std::atoi(argv[2]));
        return 0;
    }
    if (mode == "lock-fail") { // lock-fail COUNTER_FILE FAILURES [SIGNAL]: the first FAILURES runs fail like git
                               // on a held lock, by exiting 128 or, given SIGNAL, by dying of it
        if (counterValue(argv[2]) < std::atoi(argv[3])) {
            writeText(2, "fatal: Unable to create '/repo/.git/index.lock': File exists.\n\nAnother git process seems "
                         "to be running in this repository.\n");
            if (argc > 4) {
                std::signal(std::atoi(argv[4]), SIG_DFL);
                std::raise(std::atoi(argv[4]));
            }
            return 128;
        }
        writeText(1, "done\n");
        return 0;
    }
    if (mode == "count") { // count COUNTER_FILE: records the run, prints the number
        writeText(1, std::to_string(counterValue(argv[2])) + "\n");
        return 0;
    }
    if (mode == "fds") { // lists the open descriptors above 2
        if (DIR *dir = ::opendir("/proc/self/fd")) {
            const int own = ::dirfd(dir);
            while (dirent *entry = ::readdir(dir)) {
                const int fd = std::atoi(entry->d_name);
                if (entry->d_name[0] != '.' && fd > 2 && fd != own)
                    writeText(1, std::to_string(fd) + "\n");
            }
            ::closedir(dir);
        }
        return 0;
    }
    if (mode == "env") { // env NAME: prints the value, or exits 1 when unset
        const char *value = std::getenv(argv[2]);
        if (!value)
            return 1;
        writeText(1, value);
        return 0;
    }
    if (mode == "environ") { // all variables, NUL-terminated
        extern char **environ;
        for (char **entry = environ; *entry; ++entry)
            writeAll(1, *entry, std::strlen(*entry) + 1);
        return 0;
    }
    if (mode == "pwd") {
        char buffer[4096];
        if (!::getcwd(buffer, sizeof buffer))
            return 2;
        writeText(1, buffer);
        return 0;
    }
    if (mode == "args") { // the remaining arguments, NUL-terminated, byte for byte
        for (int i = 2; i < argc; ++i)
            writeAll(1, argv[i], std::strlen(argv[i]) + 1);
        return 0;
    }
    if (mode == "sigpipe") { // reports whether SIGPIPE is at its default disposition
        struct sigaction current {};
        ::sigaction(SIGPIPE, nullptr, &current);
        writeText(1, current.sa_handler == SIG_DFL ? "default" : "changed");
        return 0;
    }
    if (mode == "print-after-exit") { // print-after-exit BYTES: a grandchild writes them once this process has exited
        const pid_t parent = ::getpid();
        if (::fork() == 0) {
            while (::getppid() == parent)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::string block(static_cast<size_t>(std::atol(argv[2])), 'x');
            writeAll(1, block.data(), block.size());
            std::_Exit(0);
        }
        return 0;
    }
    if (mode == "orphan") { // orphan SECONDS [PID_FILE]: leaves a grandchild holding both outputs open, then exits
        if (::fork() == 0) {
            if (argc > 3)
                writePidFile(argv[3]);
            ::sleep(static_cast<unsigned>(std::atoi(argv[2])));
            std::_Exit(0);
        }
        writeText(1, "parent done\n");
        return 0;
    }
    if (mode == "grandchild") { // grandchild PID_FILE IGNORE_TERM: waits beside a grandchild that writes PID_FILE
        if (::fork() == 0) {
            if (std::atoi(argv[3]) != 0)
                std::signal(SIGTERM, SIG_IGN);
            writePidFile(argv[2]);
            for (int i = 0; i < 60; ++i)
                ::sleep(1);
            std::_Exit(0);
        }
        for (int i = 0; i < 60; ++i)
            ::sleep(1);
        return 0;
    }
    if (mode == "gate") { // gate FOLDER: a filter that creates FOLDER/entered, waits for FOLDER/open, then copies
        const std::string folder = argv[2];
        if (FILE *file = std::fopen((folder + "/entered").c_str(), "w"))
            std::fclose(file);
        if (!waitForFile(folder + "/open", 120))
            return 3;
        return copyStdinToStdout();
    }
    if (mode == "progress") { // progress GO_FILE: CR progress in pieces; the rest only once GO_FILE exists
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        writeText(2, "Counting objects: 1\r");
        pause();
        writeText(2, "Counting objects: 2\rReceiving obj");
        pause();
        // Held back until the runner has handed the lines so far to its caller, who then creates the file.
        if (!waitForFile(argv[2], 20))
            return 3;
        writeText(2, "ects:  45% (9/20)\r\r\n");
        pause();
        writeText(2, "Receiving objects: 100% (20/20), done.\nremote: tail");
        writeText(1, "done\n");
        return 0;
    }
    if (mode == "pid-file") { // pid-file PATH SECONDS: writes its pid, then sleeps
        writePidFile(argv[2]);
        ::sleep(static_cast<unsigned>(std::atoi(argv[3])));
        return 0;
    }
    return 64;
}
