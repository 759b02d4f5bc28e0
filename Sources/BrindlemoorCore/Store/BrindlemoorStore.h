#pragma once
// The application's own SQLite database: home-list folders and bookmarks, review marks of diff hunks
// and the tables other folders own (the undo journal). One connection per store; every operation is
// serialised by the store's lock.

#include "Concurrency/EngineError.h"
#include "Store/RepoGroupFolder.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

namespace brindlemoor {

struct RepoBookmark {
    QString id; // upper-case UUID made when first stored
    QString name;
    QString path; // standardised absolute path; unique
    std::optional<QString> folderId;
    QDateTime lastOpenedAt;

    bool operator==(const RepoBookmark &) const = default;
};

class StoreError final : public EngineError {
public:
    enum class Kind { openFailed, statementFailed };

    StoreError(Kind kind, QString message);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

class BrindlemoorStore final {
public:
    // How long a statement waits for another connection's write lock before it fails.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    // Creates the file's folder (std::filesystem::filesystem_error on failure) and opens or creates the
    // database there; StoreError when SQLite cannot open it or the schema cannot be set up.
    explicit BrindlemoorStore(const QString &databasePath, std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    ~BrindlemoorStore();
    BrindlemoorStore(const BrindlemoorStore &) = delete;
    BrindlemoorStore &operator=(const BrindlemoorStore &) = delete;

    // A store whose contents last only as long as it does.
    [[nodiscard]] static std::unique_ptr<BrindlemoorStore> inMemory();
    // "brindlemoor.sqlite" in the application-data folder.
    [[nodiscard]] static QString defaultStoreURL();

    RepoGroupFolder createFolder(const QString &name);
    [[nodiscard]] QList<RepoGroupFolder> listFolders() const;
    // Bookmarks of the folder stay, without a folder.
    void deleteFolder(const QString &id);

    // Inserts or refreshes the bookmark of the standardised path; keeps the stored folder when none is
    // given. Returns the row as stored.
    RepoBookmark upsertBookmark(const QString &name, const QString &path, const std::optional<QString> &folderId);
    void assignBookmark(const QString &path, const std::optional<QString> &folderId);
    [[nodiscard]] QList<RepoBookmark> listBookmarks() const; // most recently opened first
    void removeBookmark(const QString &path);

    void setHunkReviewed(const QString &commonDir, const QString &contentHash, bool reviewed);
    [[nodiscard]] QSet<QString> reviewedContentHashes(const QString &commonDir) const;

    // Runs `work` with the connection under the store's lock, for the tables other folders own.
    template <class Work>
    decltype(auto) withConnection(Work &&work) const
    {
        const std::lock_guard guard(m_lock);
        return work(m_db);
    }
    // Runs an idempotent schema script of such a table; StoreError when it fails.
    void ensureSchema(const char *script);

private:
    struct InMemoryTag {};
    BrindlemoorStore(InMemoryTag, std::chrono::milliseconds busyTimeout);
    void open(const QByteArray &path, std::chrono::milliseconds busyTimeout);

    sqlite3 *m_db = nullptr;
    mutable std::mutex m_lock;
};

} // namespace brindlemoor
