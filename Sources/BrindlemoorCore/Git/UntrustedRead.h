#pragma once
// How git is run in a repository the user has not trusted (yet): no pager, no file-system monitor,
// no hooks, no lazy fetch of a partial clone's missing objects, and every filter driver the
// configuration defines turned off, so git starts nothing the repository names. Diff reads add
// --no-ext-diff and --no-textconv themselves (PinnedOutput).

#include "Concurrency/CancellationToken.h"
#include "Git/GitEnvironment.h"
#include "Git/GitRunner.h"

#include <QByteArrayView>
#include <QStringList>

namespace brindlemoor {

namespace UntrustedRead {

// A read of a repository nobody has reviewed may be held by what it names (an include naming a
// FIFO): it gets this long, not the reads' usual limit.
constexpr double timeLimitSeconds = 10;

struct Options {
    QStringList arguments; // global options, before the subcommand
    // GIT_NO_LAZY_FETCH, and the values the arguments' --config-env entries name
    GitEnvironment environment;

    // A probe with this environment and the short time limit.
    [[nodiscard]] GitRunOptions probe(const CancellationToken &token = {}) const;
};

// `drivers` are the names of filter.<name>.* entries. A driver name may hold "=", which a "-c"
// setting would split at, so the drivers are turned off through --config-env.
[[nodiscard]] Options options(const QStringList &drivers = {});
// A runner whose every command carries options() and runs at most the short time limit.
[[nodiscard]] std::shared_ptr<GitRunner> runner(const GitRunner &runner);
// The driver names of the filter.<name>.<variable> keys among `keys`, each once, in order.
[[nodiscard]] QStringList filterDrivers(const QStringList &keys);
// The keys of a NUL-separated key listing (`config --name-only -z`).
[[nodiscard]] QStringList keysOfListing(QByteArrayView listing);
// The filter drivers the configuration git reads in `folder` defines, asked with options() alone;
// GitError when git cannot list them, CancelledError when cancelled.
[[nodiscard]] QStringList definedFilterDrivers(const QString &folder, const GitRunner &runner,
                                               const CancellationToken &token = {});

} // namespace UntrustedRead

} // namespace brindlemoor
