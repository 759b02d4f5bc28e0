#pragma once
// The review of a repository's own settings and hooks that could run commands, before it opens in a
// window. The scan runs off the GUI thread on the repository's worktree root, so every folder of one
// repository shares one decision; a report without findings, or one trusted before with the same
// fingerprint, passes without asking.

#include "Git/RepositoryContext.h"
#include "Platform/UserDefaults.h"
#include "Safety/RepositoryTrustReport.h"
#include "Support/Confirmer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class GitRunner;

namespace RepositoryTrustReview {

constexpr int listedFindingLimit = 8;

[[nodiscard]] Alert reviewAlert(const RepositoryTrustReport &report);

// `answered` runs on the GUI thread with true when the folder may open; without a confirmer a
// review that must ask is answered no. Nothing is answered once `context` is gone.
void ensureRepositoryTrusted(QObject *context, const QString &folder, std::shared_ptr<const GitRunner> runner,
                             const UserDefaults &defaults, std::shared_ptr<Confirmer> confirmer,
                             std::function<void(bool)> answered);
// The same review, answering also with the repository's location as the review found it when it
// passed without asking, so an open need not ask git again; absent when it asked or found none.
// A `located` repository (git placed the folder just before) is not asked for again; `onLocated`
// runs on the review's thread as soon as the location is known, while the scan goes on. An existing
// folder is first taken for its own root, so `onLocated` runs for it before git is asked, and runs
// again only when git places the folder elsewhere (the later call supersedes the first). A review
// whose `token` is cancelled stops its git children and is answered no. `onPassed` runs on the
// review's thread, before `answered` is called, when the review passes without asking, with the
// location `answered` then gets, so what follows a pass need not wait for the GUI thread.
void reviewRepository(QObject *context, const QString &folder, std::shared_ptr<const GitRunner> runner,
                      const UserDefaults &defaults, std::shared_ptr<Confirmer> confirmer,
                      std::function<void(bool trusted, const std::optional<RepositoryContext> &context)> answered,
                      const std::optional<RepositoryContext> &located = std::nullopt,
                      std::function<void(const RepositoryContext &)> onLocated = {},
                      const CancellationToken &token = {},
                      std::function<void(const RepositoryContext &)> onPassed = {});

// Starts the review of `folder` as the process starts, before the window and its state exist: the
// first review of that folder through the same `runner` takes its findings instead of asking git
// again, and still decides with the trust store as it is then. One started before it is dropped.
void reviewAhead(const QString &folder, std::shared_ptr<const GitRunner> runner);
// Stops a review started ahead that no review took.
void discardAhead();

// A runner for reads of a repository before its review has passed: the scan's own overrides (no
// fsmonitor, no hooks, no pager) and no lazy fetch, so a partial clone cannot reach its remote.
[[nodiscard]] std::shared_ptr<GitRunner> untrustedReadRunner(const GitRunner &runner);

} // namespace RepositoryTrustReview

} // namespace brindlemoor
