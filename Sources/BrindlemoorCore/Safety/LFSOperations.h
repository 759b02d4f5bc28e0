#pragma once
// The Git LFS operations of one open repository: the status the settings screen shows, the LFS file
// listing, and pull, fetch, track and filter installation, each refused with the install hint when
// the extension is missing.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryContext.h"
#include "Safety/LFSDetector.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

namespace brindlemoor {

class CommonDirCoordinator;
class GitRunner;

struct LFSFileEntry {
    QString oid;
    bool isDownloaded = false; // the content is in the worktree, not just its pointer
    QString path;

    [[nodiscard]] const QString &id() const { return path; }
    // The lines of `git lfs ls-files --long` that have an id, a "*" or "-" marker and a path.
    [[nodiscard]] static QList<LFSFileEntry> parseLsFiles(QStringView text);
    bool operator==(const LFSFileEntry &) const = default;
};

class LFSOperations final {
public:
    LFSOperations(RepositoryContext context, std::shared_ptr<const GitRunner> runner,
                  std::shared_ptr<CommonDirCoordinator> coordinator);

    [[nodiscard]] LFSInstallation lfsInstallation(const CancellationToken &token = {}) const;
    // ".gitattributes" of the worktree root, then "info/attributes" of the common git directory;
    // a missing or non-UTF-8 file adds nothing.
    [[nodiscard]] QList<LFSTrackPattern> lfsTrackPatterns() const;
    // Fails only with CancelledError: every other failure leaves its part empty or false.
    [[nodiscard]] LFSRepositoryStatus lfsRepositoryStatus(const CancellationToken &token = {}) const;
    // Empty when git cannot list them; the runner's errors are thrown.
    [[nodiscard]] QList<LFSFileEntry> lfsFiles(const CancellationToken &token = {}) const;

    void lfsPull(const CancellationToken &token = {}) const;
    void lfsFetch(const CancellationToken &token = {}) const;
    void lfsTrack(const QString &pattern, const CancellationToken &token = {}) const;
    void lfsInstallHooks(const CancellationToken &token = {}) const;

private:
    enum class Section { mutation, fetch };
    void runAction(const QStringList &arguments, Section section, const CancellationToken &token) const;

    RepositoryContext m_context;
    std::shared_ptr<const GitRunner> m_runner;
    std::shared_ptr<CommonDirCoordinator> m_coordinator;
};

} // namespace brindlemoor
