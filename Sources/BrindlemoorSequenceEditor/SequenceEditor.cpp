#include "SequenceEditor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor::sequence_editor {

namespace {

// Returns the exit status, so a caller can report and leave in one statement.
int fail(const std::string &message)
{
    const std::string line = "BrindlemoorSequenceEditor: " + message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    return 1;
}

// Trailing slashes go first, so "a/b/" gives "b"; a lone "/" survives the loop and gives an empty
// string.
std::string lastComponent(const std::string &path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A read error halfway gives nothing rather than the part read so far. An empty regular file gives
// an empty string, which still counts as read.
std::optional<std::string> readWhole(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

// Writes beside the target under a temporary name and renames it over the target, so git never
// reads a half-written list. Returns the error text, or nothing.
std::optional<std::string> replaceAtomically(const std::string &target, const std::string &bytes)
{
    // In the target's own folder, because rename() cannot move a file across file systems.
    std::string temporary = folderOf(target) + "/.git-rebase-todo.brindlemoor-XXXXXX";
    // mkstemp fills in the X's in place, so `temporary` names the real file from here on.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::string(std::strerror(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write() may take fewer bytes than offered; the loop goes on from where it stopped.
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Taken before close() and unlink(), which may overwrite errno.
            const std::string error = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return error;
        }
        written += static_cast<std::size_t>(count);
    }
    struct stat info {};
    // Keep the mode git gave its file; mkstemp makes 0600.
    if (::stat(target.c_str(), &info) == 0)
        (void)::fchmod(fd, info.st_mode & 07777);
    // The bytes must be on disk before the rename gives them the list's name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return error;
    }
    return std::nullopt;
}

} // namespace

int run(const std::vector<std::string> &arguments, const std::optional<std::string> &preparedTodo)
{
    std::vector<std::string> rest = arguments;
    std::string mode = "--accept";
    if (!rest.empty() && rest.front().rfind("--", 0) == 0) {
        mode = rest.front();
        rest.erase(rest.begin());
    }
    // Checked before the mode, so "--accept" without a file fails too.
    if (rest.empty() || rest.back().empty())
        return fail("missing file argument");
    const std::string &file = rest.back();

    if (mode == "--accept")
        return 0;
    if (mode != "--sequence")
        return fail("unknown mode " + mode);

    const std::string component = lastComponent(file);
    if (component != "git-rebase-todo")
        return fail("refusing to edit '" + component + "': not a rebase todo list");
    // An unset variable and an unreadable file both end up as no value and share one message.
    const std::optional<std::string> prepared = preparedTodo ? readWhole(*preparedTodo) : std::nullopt;
    if (!prepared)
        return fail("BRINDLEMOOR_SEQUENCE_TODO is not set or unreadable");
    if (const std::optional<std::string> error = replaceAtomically(file, *prepared))
        return fail("cannot write todo list: " + *error);
    return 0;
}

} // namespace brindlemoor::sequence_editor
