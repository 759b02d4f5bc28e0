#pragma once
// The launch's first history page, started as the process starts, before the window, its state and
// the trust review exist, for the one folder the command line names: git's first page then runs
// while the window is built instead of after. It runs with the review's read overrides, as the page
// the review starts beside itself does, on the runner the first window's state is then made with.
// The review takes it when it asks for the same page of the same folder through a runner of the
// same git, arguments and environment; a page nobody takes is stopped. The folder's review starts
// beside it (RepositoryTrustReview::reviewAhead) and is stopped with it.

#include "History/HistoryLogStreamer.h"
#include "State/AppStateTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace brindlemoor {

class GitRunner;
class UserDefaults;
struct RepositoryContext;

namespace LaunchHistoryPage {

// What the first page of an open asks git for: the review's page and the launch's alike.
[[nodiscard]] HistoryPageRequest openingRequest(const HistoryPageContext &listing, qint64 commitLimit);

// `arguments` without the program's name. Starts nothing unless they are one existing folder and no
// option (the toolkit's own options are only known once its application object has taken them);
// true when it started the page. `firstRows` has a copy of the page's first rows.
bool start(const QStringList &arguments, const QString &currentDirectory, const UserDefaults &defaults,
           CommitLogStreamer::FirstRowsTap firstRows = {});
// The runner the launch's page runs on, set up from the preferences, for the first window's state;
// absent when none started or once taken.
[[nodiscard]] std::shared_ptr<GitRunner> takeRunner();
// The launch's page when it is the one asked for, at `context` through `runner`. The first call
// lets go of it whether it matches or not, so a later open never finds a stale page.
[[nodiscard]] std::shared_ptr<HistoryPageStream> take(const RepositoryContext &context,
                                                      const HistoryPageRequest &request, const GitRunner &runner);
// Stops a page nobody took.
void discard();

} // namespace LaunchHistoryPage

} // namespace brindlemoor
