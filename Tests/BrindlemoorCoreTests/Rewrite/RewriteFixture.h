#pragma once
// A real repository with the parts a history rewrite works with (runner, local store, undo engine,
// coordinator), repositories stopped in each kind of operation, and readers of the undo journal.

#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"
#include "Git/RepositoryOperationState.h"
#include "Repository/GitRepositoryService.h"
#include "Rewrite/HistoryRewriteService.h"
#include "Store/BrindlemoorStore.h"
#include "Undo/UndoManagerEngine.h"

#include "../Undo/UndoEngineFixture.h"
#include "Support/FakeExecutable.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestRepository.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor::test {

class RewriteFixture : public UndoEngineParts {
protected:
    RewriteFixture() : UndoEngineParts(QStringLiteral("rewrite-store")) {}
    void SetUp() override;

    // The service over the fixture's repository; without a helper the editor hand-off falls back to
    // the copy command.
    [[nodiscard]] HistoryRewriteService service(std::optional<QString> sequenceEditor = std::nullopt) const;
    [[nodiscard]] RewriteContext parts(std::shared_ptr<const GitRunner> withRunner,
                                     std::optional<QString> sequenceEditor = std::nullopt) const;
    // Re-resolves the context, for repositories switched to another worktree by a test.
    void useRepository(const QString &path);

    [[nodiscard]] std::optional<RepositoryOperationState> operation() const;
    // Newest first.
    [[nodiscard]] QStringList undoLabels() const;
    // The argument lists of the runs in the transcript, each joined by spaces, oldest first.
    [[nodiscard]] QStringList transcriptCommands() const;
    UndoOutcome undoLatest() const { return engine->undoLatest(context, *coordinator); }
    [[nodiscard]] QString rev(const QString &revision) const;
    [[nodiscard]] QString branchRef() const { return QStringLiteral("refs/heads/") + repository.currentBranch(); }
    [[nodiscard]] QStringList subjects(const QString &range = QStringLiteral("HEAD")) const;
    [[nodiscard]] QString rebaseWorkFolder() const { return context.gitDir + QStringLiteral("/brindlemoor-rebase"); }

    // Stops the repository in `kind` with `f.txt` conflicted ("ours" against "theirs").
    void stopIn(RepositoryOperationKind kind);

    // The repository's own service, on the same coordinator and undo engine.
    std::shared_ptr<GitRepositoryService> repositoryService;
};

// Runs `body` and returns the description of the GitError it throws, or a note that it threw none.
QString gitErrorText(const std::function<void()> &body);
// Runs `body` and returns the kind of the GitError it throws; fails the test when it throws none.
std::optional<GitError::Kind> gitErrorKind(const std::function<void()> &body);

} // namespace brindlemoor::test
