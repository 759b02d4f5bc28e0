#pragma once
// The repository's long-lived object reader: one `git cat-file --batch` child per common git
// directory answers object reads over its pipes, with a small cache of answers by object id.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace brindlemoor {

class GitRunner;
class Subprocess;

struct GitObjectPayload {
    QString oid; // as git reports it in the answer header
    QString type; // "blob", "tree", "commit", "tag"
    qint64 size = 0;
    QByteArray data; // exactly `size` bytes

    bool operator==(const GitObjectPayload &) const = default;
};

class CatFileBatchWorker final {
public:
    static constexpr qint64 maxCachedObjectBytes = 262144;
    static constexpr double defaultReadTimeoutSeconds = 30;

    // `readTimeoutSeconds` bounds how long one read may wait without the child sending anything; a
    // child that stays silent that long is taken for hung and killed.
    CatFileBatchWorker(const QString &commonGitDir, std::shared_ptr<const GitRunner> runner, int maxCachedObjects,
                       double readTimeoutSeconds = defaultReadTimeoutSeconds);
    ~CatFileBatchWorker();
    CatFileBatchWorker(const CatFileBatchWorker &) = delete;
    CatFileBatchWorker &operator=(const CatFileBatchWorker &) = delete;

    // `name` is an object id or any revision expression. Names relative to HEAD or the index
    // ("HEAD:path", ":2:path") are resolved in `worktree`, a worktree folder of this repository;
    // empty means the common directory itself (the main worktree's HEAD and index, or a bare
    // repository). Absent when the name does not resolve or the exchange with git broke down.
    // Throws GitError::operationFailed for a name holding a line feed, carriage return or NUL, or
    // when no request can be sent; GitError::timedOut when the child hangs; ProcessLaunchError when
    // git cannot be started; the runner's errors from resolving a revision name.
    std::optional<GitObjectPayload> readObject(const QString &name, const QString &worktree = {});

    // Stops the child and empties the cache; the next read starts a new child.
    void shutdown();

    [[nodiscard]] std::optional<qint32> runningProcessIdentifier() const;
    [[nodiscard]] const QString &commonGitDir() const { return m_commonGitDir; }
    [[nodiscard]] int cachedObjectCount() const;
    [[nodiscard]] bool isCached(const QString &oid) const;

private:
    [[nodiscard]] std::optional<QString> resolveName(const QString &name, const QString &worktree) const;
    std::optional<GitObjectPayload> exchange(const QString &oid);
    void ensureRunning();
    void restartInternal();
    void killHungChild();
    void clearChild();
    [[nodiscard]] bool writeRequest(const QByteArray &request);
    // Waits for more output; false at its end. Throws GitError::timedOut (after killing the child)
    // when nothing arrives within the read limit.
    bool fillBuffer();
    std::optional<QByteArray> readLine();
    QByteArray readExact(qint64 count);
    void store(const GitObjectPayload &payload);

    const QString m_commonGitDir;
    const std::shared_ptr<const GitRunner> m_runner;
    const int m_maxCachedObjects;
    const double m_readTimeoutSeconds;

    // Held for a whole request, from the cache lookup to the caching of its answer, so requests and
    // answers on the pipes never interleave.
    mutable std::mutex m_mutex;
    std::unique_ptr<Subprocess> m_child;
    QByteArray m_readBuffer;
    // What one read takes from the child's pipes, made at the first read.
    QByteArray m_readChunk;
    qsizetype m_lineSearchFrom = 0;
    QHash<QString, GitObjectPayload> m_cache;
};

} // namespace brindlemoor
