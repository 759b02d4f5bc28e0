#pragma once
// The hooks of one open repository: which folder git takes hooks from and where that is configured,
// the inventory of hook scripts and hook-manager files, and the guarded reads and changes of the
// files in the active hooks folder. Every operation asks git for the folder anew; no lock is taken.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryContext.h"
#include "Safety/GitHookModel.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace brindlemoor {

class GitRunner;

class GitHooksService final {
public:
    static constexpr qint64 editLimitBytes = 524'288;
    static constexpr qint64 binaryProbeBytes = 8'192;
    static constexpr qint64 packageJsonLimitBytes = 1'048'576;

    GitHooksService(RepositoryContext context, std::shared_ptr<const GitRunner> runner);

    // --- Inventory (GitHooksService.cpp, HooksInventory.cpp) ---

    // Standardised, links not resolved; the common git directory's "hooks" when git gives no answer.
    // Fails only with CancelledError.
    [[nodiscard]] QString resolveActiveHooksDir(const CancellationToken &token = {}) const;
    // Fails only with CancelledError: every other problem leaves a part of the snapshot empty.
    [[nodiscard]] GitHooksSnapshot inspectHooks(const CancellationToken &token = {}) const;

    // --- File operations (HookFileOperations.cpp); refusals are GitHooksError ---

    // Files of the active hooks folder, the worktree or the common git directory only.
    [[nodiscard]] GitHookContent readHookContent(const QString &path, const std::optional<QString> &activeHooksDir,
                                                 qint64 maxBytes, const CancellationToken &token = {}) const;
    void setHookExecutable(const QString &path, bool executable, const CancellationToken &token = {}) const;
    // With an expected text, refuses when the file no longer holds exactly that text.
    void saveHookContent(const QString &path, const QString &content,
                         const std::optional<QString> &expectedPreviousContent,
                         const CancellationToken &token = {}) const;
    // The same, with a file that no longer holds the expected text answered rather than thrown: the
    // editor offers a choice then, where every other refusal is an error to show.
    enum class SaveResult { saved, modifiedExternally };
    SaveResult saveHookContentUnlessModified(const QString &path, const QString &content,
                                             const std::optional<QString> &expectedPreviousContent,
                                             const CancellationToken &token = {}) const;
    // Returns the new file's path.
    QString createHook(const QString &name, const std::optional<QString> &content, bool makeExecutable,
                       const CancellationToken &token = {}) const;
    QString activateSampleHook(const QString &path, const CancellationToken &token = {}) const;
    void deleteHook(const QString &path, const CancellationToken &token = {}) const;

    [[nodiscard]] static bool isValidHookFileName(const QString &name);
    // The mode bits after enabling or disabling execution, every other bit kept.
    [[nodiscard]] static unsigned executableMode(unsigned mode, bool executable);

    [[nodiscard]] const RepositoryContext &context() const { return m_context; }

private:
    struct HooksPathSetting {
        std::optional<QString> path;
        std::optional<QString> originLabel;
        bool isGlobal = false;
        bool isRepositoryOwn = false; // set in the repository's local or worktree configuration
    };
    struct OriginLabel {
        QString label;
        bool isGlobal = false;
    };

    [[nodiscard]] HooksPathSetting readHooksPathSetting(const CancellationToken &token) const;
    [[nodiscard]] OriginLabel formatConfigOrigin(const QString &origin) const;
    [[nodiscard]] bool liesInsideRepository(const QString &resolvedPath) const;
    // The active hooks folder for a change, refused when the repository's own configuration points
    // it outside the repository.
    [[nodiscard]] QString mutableHooksDir(const QString &subject, const CancellationToken &token) const;
    [[nodiscard]] QString validateMutableHookFile(const QString &path, const QString &activeHooksDir,
                                                  bool allowExternalSymlink) const;
    QString createHookIn(const QString &hooksDir, const QString &name, const std::optional<QString> &content,
                         bool makeExecutable) const;

    RepositoryContext m_context;
    std::shared_ptr<const GitRunner> m_runner;
};

} // namespace brindlemoor
