#include "Platform/FileEventStream.h"

#include "Platform/BrindlemoorLog.h"
#include "Platform/PathBytes.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// File times come from a coarse kernel clock: an entry stamped this close to the start of a walk may
// change again within the same tick without its stat changing, so it is reported once more next time.
constexpr qint64 racyMarginNs = 100'000'000;

QByteArray joinPath(const QByteArray &folder, const char *name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

bool isFolder(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

struct EntryStat {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    bool racy = false;

    [[nodiscard]] bool sameAs(const EntryStat &other) const
    {
        return device == other.device && inode == other.inode && mode == other.mode && size == other.size
            && modified == other.modified && changed == other.changed;
    }
};

using Snapshot = QHash<QByteArray, EntryStat>;

} // namespace

struct FileEventStream::State {
    using FolderRule = FileEventStream::FolderRule;

    QList<QByteArray> roots;
    FolderFilter filter;
    Handler handler;
    Options options;

    int inotifyFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> polling{false};
    std::atomic<std::size_t> watched{0};
    std::thread thread;

    // Touched only by whichever thread currently runs the stream: the starter, then the stream's own.
    std::unordered_map<int, QByteArray> wdToPath;
    std::map<QByteArray, int> pathToWd;
    Snapshot snapshot;
    QList<QByteArray> pending;
    QSet<QByteArray> pendingSet;
    bool pendingRescan = false;

    ~State()
    {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void addPending(const QByteArray &path)
    {
        if (!pendingSet.contains(path)) {
            pendingSet.insert(path);
            pending.append(path);
        }
    }

    [[nodiscard]] bool hasPending() const { return pendingRescan || !pending.isEmpty(); }

    void deliver()
    {
        Batch batch;
        batch.mustRescan = pendingRescan;
        batch.paths.reserve(pending.size());
        for (const QByteArray &path : std::as_const(pending))
            batch.paths.append(decodePathBytes(path));
        pending.clear();
        pendingSet.clear();
        pendingRescan = false;
        handler(std::move(batch));
    }

    [[nodiscard]] FolderRule ruleFor(const QByteArray &path) const { return filter(decodePathBytes(path)); }

    // Watches `top` and every wanted folder below it. With `report`, every entry of a watched folder
    // is reported too: the tree may have been filled before its watches existed. False when the
    // watch limit is hit.
    bool addTree(const QByteArray &top, bool report)
    {
        return walkFolders(top, [&](const QByteArray &path, auto &&push) {
            const int wd = inotify_add_watch(inotifyFd, path.constData(), watchMask);
            if (wd < 0)
                return errno != ENOSPC; // else gone again, not a folder, or not readable
            const auto known = wdToPath.find(wd);
            if (known == wdToPath.end()) {
                if (options.watchLimit != 0 && watched.load() >= options.watchLimit) {
                    inotify_rm_watch(inotifyFd, wd);
                    return false;
                }
                wdToPath.emplace(wd, path);
                pathToWd[path] = wd;
                ++watched;
            } else if (known->second != path) {
                return true; // the same folder reached through another path (a bind mount): walked already
            }
            // Listed only after the watch exists, so every entry is either seen here or reported as an event.
            forEachEntry(path, [&](QByteArray child, bool isFolder) {
                if (report)
                    addPending(child);
                if (isFolder)
                    push(std::move(child));
            });
            return true;
        });
    }

    // Walks the folders from `top` down: skipped folders are left out, and looked-through ones only
    // searched for wanted folders below them, once per folder identity (a bind mount must not loop
    // the walk). `visit(path, push)` sees each wanted folder and hands `push` the subfolders to walk
    // on; false from it ends the walk with false. A stop request ends it with true.
    template <typename Visit>
    bool walkFolders(const QByteArray &top, Visit visit) const
    {
        std::vector<QByteArray> stack{top};
        const auto push = [&stack](QByteArray child) { stack.push_back(std::move(child)); };
        std::set<std::pair<dev_t, ino_t>> lookedThrough;
        while (!stack.empty()) {
            if (stopping.load())
                return true;
            const QByteArray path = std::move(stack.back());
            stack.pop_back();
            const FolderRule rule = ruleFor(path);
            if (rule == FolderRule::skip)
                continue;
            if (rule == FolderRule::lookBelow) {
                struct stat info {};
                if (::stat(path.constData(), &info) == 0 && lookedThrough.emplace(info.st_dev, info.st_ino).second)
                    forEachEntry(path, [&](QByteArray child, bool isFolder) {
                        if (isFolder)
                            push(std::move(child));
                    });
                continue;
            }
            if (!visit(path, push))
                return false;
        }
        return true;
    }

    // Calls `visit` with the path of each entry of a folder and whether it is a folder itself
    // (symbolic links are not followed).
    template <typename Visit>
    static void forEachEntry(const QByteArray &folder, Visit visit)
    {
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            QByteArray child = joinPath(folder, entry->d_name);
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                isFolder = ::lstat(child.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            visit(std::move(child), isFolder);
        }
        ::closedir(dir);
    }

    void forgetWatch(std::map<QByteArray, int>::iterator it)
    {
        inotify_rm_watch(inotifyFd, it->second);
        wdToPath.erase(it->second);
        pathToWd.erase(it);
        --watched;
    }

    void removeTree(const QByteArray &top)
    {
        if (const auto exact = pathToWd.find(top); exact != pathToWd.end())
            forgetWatch(exact);
        const QByteArray below = joinPath(top, "");
        for (auto it = pathToWd.lower_bound(below); it != pathToWd.end() && it->first.startsWith(below);)
            forgetWatch(it++);
    }

    // False when the watch limit was hit while adding folders that appeared.
    bool readEvents()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        bool rescanAll = false;
        for (;;) {
            const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Lost events may include new folders: watch what is missing, and call it a change.
                    pendingRescan = true;
                    rescanAll = true;
                    continue;
                }
                const auto known = wdToPath.find(event->wd);
                if (known == wdToPath.end())
                    continue;
                const QByteArray folder = known->second;
                if (event->mask & IN_IGNORED) {
                    pathToWd.erase(folder);
                    wdToPath.erase(known);
                    --watched;
                    continue;
                }
                const QByteArray path = event->len > 0 ? joinPath(folder, event->name) : folder;
                addPending(path);
                if (event->mask & IN_ISDIR) {
                    if (event->mask & IN_MOVED_FROM)
                        removeTree(path);
                    if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && !addTree(path, true))
                        return false;
                }
                // A watched folder moved without its parent telling (a root): its paths are stale.
                if (event->mask & IN_MOVE_SELF)
                    removeTree(folder);
            }
        }
        if (rescanAll) {
            for (const QByteArray &root : std::as_const(roots)) {
                if (!addTree(root, false))
                    return false;
            }
        }
        return true;
    }

    [[nodiscard]] Snapshot takeSnapshot() const
    {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 racyFrom = nanoseconds(now) - racyMarginNs;
        Snapshot result;
        result.reserve(snapshot.size());
        const auto record = [&](const QByteArray &path, const struct stat &info) {
            EntryStat entry;
            entry.device = info.st_dev;
            entry.inode = info.st_ino;
            entry.mode = info.st_mode;
            entry.size = info.st_size;
            entry.modified = nanoseconds(info.st_mtim);
            entry.changed = nanoseconds(info.st_ctim);
            entry.racy = std::max(entry.modified, entry.changed) >= racyFrom;
            result.insert(path, entry);
        };
        for (const QByteArray &root : roots) {
            struct stat rootInfo {};
            if (::lstat(root.constData(), &rootInfo) != 0)
                continue;
            record(root, rootInfo);
            if (!S_ISDIR(rootInfo.st_mode))
                continue;
            walkFolders(root, [&](const QByteArray &path, auto &&push) {
                forEachEntry(path, [&](QByteArray child, bool) {
                    struct stat info {};
                    if (::lstat(child.constData(), &info) != 0 || result.contains(child))
                        return; // gone, or nested roots: walked once
                    record(child, info);
                    if (S_ISDIR(info.st_mode))
                        push(std::move(child));
                });
                return true;
            });
            if (stopping.load())
                return result;
        }
        return result;
    }

    void compareWith(const Snapshot &next)
    {
        for (auto it = next.cbegin(); it != next.cend(); ++it) {
            const auto previous = snapshot.constFind(it.key());
            if (previous == snapshot.cend() || previous->racy || !previous->sameAs(it.value()))
                addPending(it.key());
        }
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            if (!next.contains(it.key()))
                addPending(it.key());
        }
    }

    void enterPolling(const QString &reason)
    {
        BrindlemoorLog::git().error(
            QStringLiteral("File watching is limited (%1); looking for changes every %2 ms instead"),
            {LogValue::publicValue(reason), LogValue::publicValue(QString::number(options.pollInterval.count()))});
        if (inotifyFd >= 0) {
            ::close(inotifyFd); // gives every watch back to the system at once
            inotifyFd = -1;
        }
        wdToPath.clear();
        pathToWd.clear();
        watched = 0;
        polling = true;
        snapshot = takeSnapshot();
    }

    // Waits up to `timeout` (forever when negative) for inotify events; false when woken to stop.
    bool wait(int timeout, bool *readable)
    {
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
        const int count = inotifyFd >= 0 ? 2 : 1;
        for (;;) {
            const int ready = ::poll(fds, nfds_t(count), timeout);
            if (ready < 0 && errno == EINTR)
                continue;
            if (stopping.load() || fds[0].revents != 0)
                return false;
            *readable = ready > 0 && count == 2 && (fds[1].revents & POLLIN);
            return true;
        }
    }

    void runPolling()
    {
        while (!stopping.load()) {
            bool readable = false;
            if (!wait(int(options.pollInterval.count()), &readable))
                return;
            Snapshot next = takeSnapshot();
            if (stopping.load())
                return;
            compareWith(next);
            snapshot = std::move(next);
            if (hasPending())
                deliver();
        }
    }

    void run()
    {
        using Clock = std::chrono::steady_clock;
        if (!polling.load()) {
            Clock::time_point lastDelivery = Clock::now() - options.latency;
            while (!stopping.load()) {
                int timeout = -1;
                if (hasPending()) {
                    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
                        lastDelivery + options.latency - Clock::now());
                    timeout = int(std::max<std::chrono::milliseconds::rep>(0, remaining.count()));
                }
                bool readable = false;
                if (!wait(timeout, &readable))
                    return;
                if (readable && !readEvents()) {
                    enterPolling(QStringLiteral("the watch limit fs.inotify.max_user_watches is reached"));
                    pendingRescan = true; // changes during the switch may have gone unseen
                    if (!stopping.load())
                        deliver();
                    break;
                }
                if (hasPending() && Clock::now() >= lastDelivery + options.latency) {
                    deliver();
                    lastDelivery = Clock::now();
                }
            }
        }
        runPolling();
    }
};

std::unique_ptr<FileEventStream> FileEventStream::start(const QStringList &roots, FolderFilter filter,
                                                        Handler handler, Options options)
{
    auto state = std::make_shared<State>();
    for (const QString &root : roots) {
        const QByteArray bytes = encodePathBytes(root);
        if (isFolder(bytes))
            state->roots.append(bytes);
    }
    if (state->roots.isEmpty())
        return nullptr;
    state->filter = std::move(filter);
    state->handler = std::move(handler);
    state->options = options;
    state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wakeFd < 0)
        return nullptr;

    state->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->inotifyFd < 0) {
        // Mostly the per-user instance limit (EMFILE): still sound when polled.
        state->enterPolling(QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        for (const QByteArray &root : std::as_const(state->roots)) {
            if (!state->addTree(root, false)) {
                state->enterPolling(QStringLiteral("the watch limit fs.inotify.max_user_watches is reached"));
                break;
            }
        }
    }
    state->thread = std::thread([raw = state.get()] { raw->run(); });
    return std::unique_ptr<FileEventStream>(new FileEventStream(std::move(state)));
}

FileEventStream::FileEventStream(std::shared_ptr<State> state) : m_state(std::move(state)) {}

FileEventStream::~FileEventStream()
{
    m_state->stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_state->wakeFd, &one, sizeof one);
    if (m_state->thread.joinable())
        m_state->thread.join();
}

bool FileEventStream::isPolling() const
{
    return m_state->polling.load();
}

std::size_t FileEventStream::watchedFolderCount() const
{
    return m_state->watched.load();
}

} // namespace brindlemoor
