#pragma once
// The trust scan of a repository folder before it opens: the configuration entries the repository
// and its submodules (absorbed or not: every repository git's reads enter through a gitlink) set
// for themselves that the allow-lists do not call harmless, the executable hooks, and whatever could
// not be checked. The scan itself never lets git run anything the
// repository configures: configuration files are read by name from a neutral folder, includes are
// followed here, and hooks are only hashed.

#include "Concurrency/CancellationToken.h"
#include "Git/RepositoryContext.h"
#include "Safety/RepositoryTrustReport.h"
#include "Safety/TrustConfigAllowLists.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace brindlemoor {

class GitRunner;

namespace RepositoryTrustScanner {

// One entry of a `config --list -z --show-scope --show-origin` listing.
struct ConfigEntry {
    QString scope; // lower case
    QString origin;
    QString key;
    QString value;
    bool operator==(const ConfigEntry &) const = default;
};

class Placement;

// Where git places the repository of `folder` (of its parent folder, for a path that names no folder)
// with its worktree, asked as the scan asks: nothing the repository configures runs and an implicit
// bare repository is not entered. Nothing where git places none with a worktree; never throws.
[[nodiscard]] std::optional<Placement> place(const QString &folder, const GitRunner &runner,
                                             const CancellationToken &token = {});

// What place() answered; only it makes one, so a scan handed one skips no check git would have made.
class Placement final {
public:
    [[nodiscard]] const RepositoryContext &context() const { return m_context; }

private:
    explicit Placement(RepositoryContext context) : m_context(std::move(context)) {}
    friend std::optional<Placement> place(const QString &, const GitRunner &, const CancellationToken &);

    RepositoryContext m_context;
};

// Never throws. A failed, timed-out or cancelled git run of the scan becomes a scanError finding,
// so the report asks the user rather than passing the folder as clean; a folder that is plainly not
// inside a repository gives a report without findings. `placed`: place()'s answer for `directory`,
// which the scan then does not ask git again.
[[nodiscard]] RepositoryTrustReport scan(const QString &directory, const GitRunner &runner,
                                         const CancellationToken &token = {},
                                         const std::optional<Placement> &placed = std::nullopt);

// Every complete scope/origin/entry group of the listing, in order; a trailing incomplete group is
// ignored. Key and value keep bytes that are not UTF-8 (Platform/PathBytes.h).
[[nodiscard]] QList<ConfigEntry> parseConfigEntriesZ(QByteArrayView data);
// The configKey findings of a listing; `requireLocalScope` keeps only "local" and "worktree" entries.
[[nodiscard]] QList<RepositoryTrustFinding> parseConfigListZ(QByteArrayView data, bool requireLocalScope);
// The executable, non-sample, non-hidden files directly in `folder`, by name, each hashed.
[[nodiscard]] QList<RepositoryTrustFinding> scanExecutableHooks(const QString &folder);

} // namespace RepositoryTrustScanner

} // namespace brindlemoor
