#pragma once
// Recursive change notification over a few folder trees on inotify, reported from the stream's own
// thread in batches of changed paths. Falls back to periodic stat walks when the kernel's watch limit
// leaves part of a tree unwatched.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace brindlemoor {

class FileEventStream final {
public:
    struct Batch {
        QStringList paths; // distinct, absolute
        // Events were lost (queue overflow, switch to polling): anything may have changed.
        bool mustRescan = false;
    };
    // Runs on the stream's thread; must return quickly and must not destroy the stream.
    using Handler = std::function<void(Batch batch)>;
    enum class FolderChoice {
        watch, // the folder, and below it what the filter chooses for each folder
        skip, // neither the folder nor anything below it
        // Not the folder, but the folders below it are offered to the filter in turn, so a folder
        // worth watching deep inside a skipped tree (a nested repository's .git) is still found.
        // The search runs on the stream's own thread, after start has returned.
        lookBelow,
    };
    // What to do with a folder (absolute path). Called on the stream's thread.
    using FolderFilter = std::function<FolderChoice(const QString &folder)>;

    struct Options {
        // After a batch is delivered, the next one waits this long (the first one after a quiet
        // spell goes out at once).
        std::chrono::milliseconds latency{150};
        // Pause between two stat walks in polling mode.
        std::chrono::milliseconds pollInterval{2000};
        // 0: the kernel's limit. Otherwise a watch beyond this many fails as if the kernel refused it.
        std::size_t watchLimit = 0;
    };

    // Watches every root before it returns, so nothing that happens afterwards is missed. Empty when
    // none of the roots is an existing folder.
    [[nodiscard]] static std::unique_ptr<FileEventStream> start(const QStringList &roots, FolderFilter filter,
                                                               Handler handler, Options options);
    [[nodiscard]] static std::unique_ptr<FileEventStream> start(const QStringList &roots, FolderFilter filter,
                                                               Handler handler)
    {
        return start(roots, std::move(filter), std::move(handler), Options());
    }

    FileEventStream(const FileEventStream &) = delete;
    FileEventStream &operator=(const FileEventStream &) = delete;
    // Ends the thread; the handler is not called once this returns.
    ~FileEventStream();

    [[nodiscard]] bool isPolling() const;
    [[nodiscard]] std::size_t watchedFolderCount() const;

private:
    struct State;
    explicit FileEventStream(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace brindlemoor
