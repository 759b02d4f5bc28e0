// The program the crash-safety tests kill: it opens a repository as the application does and runs one
// journaled step on it (or the undo of the newest step), so a test can SIGKILL it at any moment.
//   brindlemoor-journaled-step discard REPOSITORY STORE_FILE PAYLOAD_FOLDER
//   brindlemoor-journaled-step reset REPOSITORY STORE_FILE PAYLOAD_FOLDER TARGET
//   brindlemoor-journaled-step undo REPOSITORY STORE_FILE PAYLOAD_FOLDER
// Exit status: 0 done, 3 nothing to undo, 2 the step failed (its message on standard error).

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Repository/GitRepositoryService.h"
#include "Store/BrindlemoorStore.h"

#include <QCoreApplication>
#include <QSet>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

using namespace brindlemoor;

namespace {

int run(const QString &mode, const QStringList &arguments)
{
    auto runner = std::make_shared<const GitRunner>(std::make_shared<GitTranscriptStore>(100));
    auto store = std::make_shared<BrindlemoorStore>(arguments.at(1));
    const auto service = GitRepositoryService::open(arguments.at(0), runner, store, arguments.at(2));
    service->waitForStartupPrune();

    if (mode == QLatin1String("undo")) {
        if (!service->undo().latestRecord())
            return 3;
        service->undo().undoLatest();
        return 0;
    }
    UndoJournalingResult journal;
    if (mode == QLatin1String("discard")) {
        QStringList paths;
        QSet<QString> untracked;
        for (const WorkingTreeEntry &entry : service->status().status().entries) {
            paths.append(entry.path);
            if (entry.isUntracked)
                untracked.insert(entry.path);
        }
        journal = service->commits().discardFiles(paths, untracked);
    } else if (mode == QLatin1String("reset")) {
        journal = service->branches().reset(arguments.at(3), ResetMode::hard);
    } else {
        return 64;
    }
    if (!journal.recordSaved) {
        std::fprintf(stderr, "no undo record: %s\n", journal.warning.value_or(QString()).toUtf8().constData());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 5)
        return 64;
    const QCoreApplication application(argc, argv);
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    try {
        return run(QString::fromLocal8Bit(argv[1]), arguments);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
