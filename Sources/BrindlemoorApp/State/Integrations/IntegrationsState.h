#pragma once
// What a window hands to programs outside it: the repository in a terminal, a changed file in a diff
// tool, a file in an editor or the file manager, and the commit message an AI command-line tool
// writes from the staged changes. None of the outside tools reports to the user: each starts
// something or falls back to showing a folder.

#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Git/GitEnvironment.h"
#include "Repository/AICommitMessage.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace brindlemoor {

class AppState;
struct ToolLaunch;

enum class IntegrationsKey : int {
    aiCommitMessageTask,
};

class IntegrationsState final : public TrackedObject {
    Q_OBJECT
public:
    explicit IntegrationsState(AppState &app);
    ~IntegrationsState() override;

    // The AI message being written; a handle without a task when none is.
    Tracked<TaskHandle> aiCommitMessageTask{this, IntegrationsKey::aiCommitMessageTask};

    // --- Outside tools (IntegrationsOutsideTools.cpp) ---
    // A terminal in the open repository's worktree; without a terminal the folder opens instead.
    void openActiveRepoInTerminal();
    // The file's changes in the diff tool of the settings or of git's configuration. `done` runs once
    // the tool has closed; its outcome is ignored.
    void openInExternalDiffTool(const QString &relativePath, std::function<void()> done = {});
    // The file in the first editor found; without one it is shown in the file manager.
    void openFileInExternalEditor(const QUrl &url);
    // The file selected in the file manager, asked over the session bus without waiting; where no
    // file manager answers, its folder opens.
    void revealInFileManager(const QString &path);
    // The variables outside programs are looked up in and started with: the program's own, the login
    // shell's and the custom ones of the settings.
    [[nodiscard]] GitEnvironment toolEnvironment() const;

    // --- The AI commit message (IntegrationsState.cpp) ---
    // Writes nothing into the state but the running task: the caller shows the message or the
    // failure. A newer request ends the older one's tool; a cancelled one delivers neither.
    void generateAICommitMessage(std::function<void(const AICommitMessageResult &)> done);
    // Ends the tool that is writing a message, if one is.
    void cancelAICommitMessage();

    // A message of the previous repository's changes is of no use any more.
    void resetForNewRepository();

private:
    // Starts the program on its own, outside this process's children; false when it cannot start.
    [[nodiscard]] bool startDetached(const ToolLaunch &launch, const GitEnvironment &environment) const;
    // The folder in the desktop's file manager: a folder is never a program to run.
    void openFolder(const QString &folder) const;

    AppState &m_app;
};

} // namespace brindlemoor
