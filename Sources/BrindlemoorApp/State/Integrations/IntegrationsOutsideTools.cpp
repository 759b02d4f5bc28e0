// The outside tools of a window: terminal, diff tool, editor and file manager. Programs are started
// with an argument list; what comes from the repository is only ever handed over as an argument of
// a program we chose, or as a folder, never as something a launcher could run.

#include "State/Integrations/IntegrationsState.h"

#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"
#include "Support/FileManager.h"

#include "Repository/GitRepositoryService.h"
#include "Support/LoadSteps.h"
#include "System/OutsideToolLaunch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace brindlemoor {

GitEnvironment IntegrationsState::toolEnvironment() const
{
    GitEnvironment environment = currentProcessEnvironment();
    for (const auto &[name, value] : m_app.userEnvironmentVariables()) {
        if (isUsableEnvironmentName(name))
            environment[name] = value;
    }
    // Variables that point git at one repository would send a terminal's git commands to it.
    for (const QString &key : strippedGitEnvKeys())
        environment.erase(key);
    return environment;
}

bool IntegrationsState::startDetached(const ToolLaunch &launch, const GitEnvironment &environment) const
{
    QProcessEnvironment variables;
    for (const auto &[name, value] : environment)
        variables.insert(name, value);
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(launch.workingDirectory);
    process.setProcessEnvironment(variables);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

void IntegrationsState::openFolder(const QString &folder) const
{
    // xdg-open is the desktop's own opener of folders; the platform's is asked where it is missing.
    const GitEnvironment environment = toolEnvironment();
    if (const std::optional<ToolLaunch> opener = OutsideToolLaunch::folderOpener(folder, environment);
        opener && startDetached(*opener, environment))
        return;
    (void)QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void IntegrationsState::openActiveRepoInTerminal()
{
    const std::shared_ptr<GitRepositoryService> &service = m_app.session().activeService.get();
    if (!service)
        return;
    const QString root = service->context().worktreeRoot;
    const GitEnvironment environment = toolEnvironment();
    // No arguments: the terminal starts the user's shell in the folder it is started in.
    const std::optional<ToolLaunch> terminal =
        OutsideToolLaunch::terminalInFolder(m_app.preferences->terminalApplication, environment, root);
    if (!terminal || !startDetached(*terminal, environment))
        openFolder(root);
}

void IntegrationsState::openInExternalDiffTool(const QString &relativePath, std::function<void()> done)
{
    const std::shared_ptr<GitRepositoryService> service = m_app.session().activeService.get();
    if (!service) {
        LoadSteps::finish(done);
        return;
    }
    const GitEnvironment environment = toolEnvironment();
    const DiffToolChoice choice = OutsideToolLaunch::diffTool(m_app.preferences->externalDiffTool, environment,
                                                              service->context().worktreeRoot, relativePath);
    if (choice.direct) {
        // Not waited for, and a failure to start is nobody's concern.
        (void)startDetached(*choice.direct, environment);
        LoadSteps::finish(done);
        return;
    }
    EngineCall::start(
        this,
        [service, relativePath, tool = choice.gitTool](const CancellationToken &token) {
            return service->reads().openInDiffTool(relativePath, tool, token);
        },
        [done = std::move(done)](const EngineOutcome<GitCommandResult> &) {
            LoadSteps::finish(done);
        });
}

void IntegrationsState::openFileInExternalEditor(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    const GitEnvironment environment = toolEnvironment();
    const std::optional<ToolLaunch> editor =
        OutsideToolLaunch::editor(path, m_app.preferences->terminalApplication, environment);
    if (!editor || !startDetached(*editor, environment))
        revealInFileManager(path);
}

void IntegrationsState::revealInFileManager(const QString &path)
{
    // No file manager on the bus (or one that failed): the folder at least.
    askFileManager(FileManagerShow::item, path, this,
                   [this, folder = QFileInfo(path).absolutePath()] { openFolder(folder); });
}

} // namespace brindlemoor
