// The window's command palette: the list of commands built from the window's state at every opening
// (the fixed commands, those of a stopped operation, a switch for every other local branch, and an
// open for every bookmarked and indexed repository), each running a command of this window, and the
// palette presented as the window's one sheet.

#include "MainWindow/MainWindowController.h"

#include "MainWindow/SheetPresenter.h"
#include "Palette/CommandPaletteView.h"
#include "Palette/PaletteCommand.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <utility>

namespace brindlemoor {

namespace {

using Run = std::function<void(MainWindowController &window)>;
using SectionKind = WorkspaceSection::Kind;

// Holds the window weakly: once it is gone the command does nothing.
std::function<void()> onWindow(MainWindowController *window, Run run)
{
    return [window = QPointer<MainWindowController>(window), run = std::move(run)] {
        if (window)
            run(*window);
    };
}

PaletteCommand command(QString title, QString subtitle, QString shortcut, QString symbol, QStringList keywords,
                       std::function<void()> action)
{
    PaletteCommand entry;
    entry.title = std::move(title);
    entry.subtitle = std::move(subtitle);
    entry.shortcut = std::move(shortcut);
    entry.systemImage = std::move(symbol);
    entry.keywords = std::move(keywords);
    entry.action = std::move(action);
    return entry;
}

} // namespace

void MainWindowController::showCommandPalette()
{
    auto *palette = new CommandPaletteView(paletteCommands(), window());
    const QPointer<MainWindowController> self(this);
    connect(palette, &CommandPaletteView::dismissRequested, this, [self] {
        if (self)
            self->m_sheets->endActiveSheet();
    });
    m_sheets->present(palette);
}

void MainWindowController::openRepositoryFromPalette(const QString &folder)
{
    if (m_repositoryOpener)
        m_repositoryOpener(folder);
    else
        m_state->session().openRepository(folder, true);
}

QList<PaletteCommand> MainWindowController::paletteCommands()
{
    // Read once: the shortcut texts and the terminal's name are those of this opening.
    const AppPreferences preferences = m_state->preferences.get();
    auto key = [&preferences](ShortcutAction action) { return preferences.combo(action).displayString(); };
    QList<PaletteCommand> commands;
    auto add = [&](QString title, QString subtitle, QString shortcut, QString symbol, QStringList keywords, Run run) {
        commands.append(command(std::move(title), std::move(subtitle), std::move(shortcut), std::move(symbol),
                                std::move(keywords), onWindow(this, std::move(run))));
    };
    // A command the window answers by the menu's name for it; left out while the window has none.
    auto addNamed = [&](QString title, QString subtitle, QString shortcut, QString symbol, QStringList keywords,
                        const char *slot) {
        if (metaObject()->indexOfSlot(QByteArray(slot) + "()") < 0)
            return;
        add(std::move(title), std::move(subtitle), std::move(shortcut), std::move(symbol), std::move(keywords),
            [slot](MainWindowController &window) { QMetaObject::invokeMethod(&window, slot); });
    };
    auto section = [](WorkspaceSection shown) {
        return [shown](MainWindowController &window) { window.selectSection(shown); };
    };
    using S = ShortcutAction;

    add(QStringLiteral("Services & Accounts Hub"),
        QStringLiteral("Browse GitHub, Azure DevOps, GitLab, Forgejo & clone repos"), QString(), QStringLiteral("cloud"),
        {QStringLiteral("accounts"), QStringLiteral("github"), QStringLiteral("azure"), QStringLiteral("gitlab"),
         QStringLiteral("remote"), QStringLiteral("cloud")},
        [](MainWindowController &window) { window.showServicesHubAction(); });
    add(QStringLiteral("Repositories Home"), QStringLiteral("Manage folders, add, create, or clone repos"),
        key(S::repositoriesHome), QStringLiteral("square.grid.2x2"),
        {QStringLiteral("home"), QStringLiteral("repos"), QStringLiteral("folders"), QStringLiteral("bookmarks")},
        [](MainWindowController &window) { window.showRepositoriesHomeAction(); });
    add(QStringLiteral("Settings & Preferences…"), QStringLiteral("Configure preferences, themes, profiles, AI & shortcuts"),
        key(S::openSettings), QStringLiteral("gearshape"),
        {QStringLiteral("preferences"), QStringLiteral("config"), QStringLiteral("theme"), QStringLiteral("font"),
         QStringLiteral("ai")},
        [](MainWindowController &window) { window.showSettingsSheet(); });
    add(QStringLiteral("Keyboard Shortcuts…"), QStringLiteral("View and customize all keyboard shortcuts"),
        QStringLiteral("Ctrl+/"), QStringLiteral("keyboard"),
        {QStringLiteral("keybindings"), QStringLiteral("hotkeys"), QStringLiteral("shortcuts"), QStringLiteral("keys")},
        [](MainWindowController &window) { window.showSettings(SettingsTab::keybindings); });
    add(QStringLiteral("Add Local Repository…"), QStringLiteral("Add an existing Git folder"), key(S::addLocalRepo),
        QStringLiteral("folder"), {QStringLiteral("open"), QStringLiteral("folder"), QStringLiteral("import")},
        [](MainWindowController &window) {
            window.presentOpenRepositoryDialog(window.state()->home().selectedFolderFilterId.get());
        });
    add(QStringLiteral("Clone Git Repository…"), QStringLiteral("Clone from GitHub, Azure DevOps, GitLab, Forgejo, or URL"),
        key(S::cloneRepo), QStringLiteral("arrow.down.doc"),
        {QStringLiteral("download"), QStringLiteral("url"), QStringLiteral("checkout")},
        [](MainWindowController &window) { window.presentCloneSheet(QString(), std::nullopt); });
    add(QStringLiteral("Open Repository in ") + preferences.terminalApplication,
        QStringLiteral("Launch terminal at active repository root"), key(S::openInTerminal), QStringLiteral("terminal"),
        {QStringLiteral("shell"), QStringLiteral("cli"), QStringLiteral("zsh"), QStringLiteral("bash"),
         QStringLiteral("iterm"), QStringLiteral("ghostty")},
        [](MainWindowController &window) { window.openInTerminalAction(); });
    add(QStringLiteral("Working Copy"), QStringLiteral("Stage files, hunks, lines and commit"), key(S::sectionWorkingCopy),
        QStringLiteral("tray.full"),
        {QStringLiteral("commit"), QStringLiteral("stage"), QStringLiteral("changes"), QStringLiteral("diff"),
         QStringLiteral("status")},
        section(WorkspaceSection::of(SectionKind::workingCopy)));
    add(QStringLiteral("History & Commit Inspector"), QStringLiteral("Browse commits, changesets, and file trees"),
        key(S::sectionHistory), QStringLiteral("clock.arrow.circlepath"),
        {QStringLiteral("log"), QStringLiteral("commits"), QStringLiteral("graph"), QStringLiteral("tree")},
        section(WorkspaceSection::history()));
    add(QStringLiteral("Stashes"), QStringLiteral("Inspect, save, apply, pop, or drop stashes"), key(S::sectionStashes),
        QStringLiteral("archivebox"), {QStringLiteral("shelf"), QStringLiteral("wip")},
        section(WorkspaceSection::of(SectionKind::stashes)));
    add(QStringLiteral("Pull Requests"), QStringLiteral("View, create, review & merge GitHub, GitLab, Bitbucket & Forgejo PRs"),
        key(S::sectionPullRequests), QStringLiteral("arrow.triangle.pull"),
        {QStringLiteral("pr"), QStringLiteral("mr"), QStringLiteral("merge request"), QStringLiteral("review")},
        section(WorkspaceSection::of(SectionKind::pullRequests)));
    addNamed(QStringLiteral("Compare Refs…"), QStringLiteral("Compare two branches, tags or commits (A...B / A..B)"),
             QString(), QStringLiteral("arrow.left.arrow.right"),
             {QStringLiteral("diff"), QStringLiteral("compare"), QStringLiteral("range"), QStringLiteral("branches")},
             "showCompareRefsSheet");
    add(QStringLiteral("Branches Review"), QStringLiteral("Clean up merged and stale branches"),
        key(S::sectionBranchesReview), QStringLiteral("trash"),
        {QStringLiteral("cleanup"), QStringLiteral("prune"), QStringLiteral("merged"), QStringLiteral("stale")},
        section(WorkspaceSection::of(SectionKind::branchesReview)));
    add(QStringLiteral("Worktrees Dashboard"), QStringLiteral("Switch, add, or remove linked worktrees"),
        key(S::sectionWorktrees), QStringLiteral("square.stack.3d.up"), {QStringLiteral("wt"), QStringLiteral("linked")},
        section(WorkspaceSection::of(SectionKind::worktrees)));
    add(QStringLiteral("Git Hooks"), QStringLiteral("Inspect, toggle, create, or edit repository Git hooks"),
        key(S::sectionHooks), QStringLiteral("bolt.horizontal"),
        {QStringLiteral("hook"), QStringLiteral("pre-commit"), QStringLiteral("pre-push"), QStringLiteral("commit-msg"),
         QStringLiteral("husky"), QStringLiteral("lefthook"), QStringLiteral("pre-commit-config")},
        section(WorkspaceSection::of(SectionKind::hooks)));
    add(QStringLiteral("Repository Settings"), QStringLiteral("Manage remotes, per-repo Git identity & optimization"),
        key(S::sectionRepoSettings), QStringLiteral("slider.horizontal.3"),
        {QStringLiteral("remotes"), QStringLiteral("author"), QStringLiteral("committer"), QStringLiteral("origin")},
        section(WorkspaceSection::of(SectionKind::settings)));
    add(QStringLiteral("Reflog"), QStringLiteral("Every position HEAD pointed to — recover lost commits"),
        key(S::sectionReflog), QStringLiteral("clock.arrow.2.circlepath"),
        {QStringLiteral("reflog"), QStringLiteral("recover"), QStringLiteral("lost"), QStringLiteral("head")},
        section(WorkspaceSection::of(SectionKind::reflog)));
    add(QStringLiteral("Refresh Repository"), QStringLiteral("Reload working copy, branches, stashes and history"),
        key(S::refresh), QStringLiteral("arrow.clockwise"), {QStringLiteral("reload"), QStringLiteral("sync")},
        [](MainWindowController &window) { window.refreshAction(); });
    add(QStringLiteral("Stage All Changes"), QStringLiteral("git add -A"), key(S::stageAll),
        QStringLiteral("checkmark.square"), {QStringLiteral("add"), QStringLiteral("index")},
        [](MainWindowController &window) { window.stageAllAction(); });
    add(QStringLiteral("Save Stash"), QStringLiteral("Stash current working copy modifications"), key(S::saveStash),
        QStringLiteral("tray.and.arrow.down"), {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("wip")},
        [](MainWindowController &window) { window.stashAction(); });
    add(QStringLiteral("Pop Latest Stash"), QStringLiteral("Restore and drop top stash entry"), key(S::popStash),
        QStringLiteral("tray.and.arrow.up"), {QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("restore")},
        [](MainWindowController &window) { window.popLatestStashAction(); });
    add(QStringLiteral("Undo Last Git Operation"),
        m_state->operations().latestUndoLabel.get().value_or(QStringLiteral("No operation recorded")), key(S::undoGit),
        QStringLiteral("arrow.uturn.backward"), {QStringLiteral("revert"), QStringLiteral("rollback")},
        [](MainWindowController &window) { window.undoGitAction(); });
    add(QStringLiteral("Create New Branch…"), QStringLiteral("Create and optionally switch to a new branch"),
        key(S::newBranch), QStringLiteral("arrow.triangle.branch"),
        {QStringLiteral("branch"), QStringLiteral("checkout"), QStringLiteral("switch")},
        [](MainWindowController &window) { window.showNewBranchSheet(); });
    add(QStringLiteral("Switch Branch…"), QStringLiteral("Checkout another local branch"), key(S::switchBranch),
        QStringLiteral("arrow.left.arrow.right"),
        {QStringLiteral("checkout"), QStringLiteral("branch"), QStringLiteral("switch")},
        [](MainWindowController &window) { window.showSwitchBranchSheet(); });
    add(QStringLiteral("Merge Branch…"), QStringLiteral("Merge another branch into the current branch"),
        key(S::mergeBranch), QStringLiteral("arrow.triangle.merge"),
        {QStringLiteral("merge"), QStringLiteral("integrate"), QStringLiteral("branch")},
        [](MainWindowController &window) { window.showMergeBranchSheet(); });
    add(QStringLiteral("Rebase Onto Branch…"), QStringLiteral("Replay current branch commits onto another base branch"),
        key(S::rebaseBranch), QStringLiteral("arrow.up.and.line.horizontal.and.arrow.down"),
        {QStringLiteral("rebase"), QStringLiteral("replay"), QStringLiteral("onto"), QStringLiteral("branch")},
        [](MainWindowController &window) { window.showRebaseBranchSheet(); });
    add(QStringLiteral("Fetch All Remotes"), QStringLiteral("git fetch --all --prune"), key(S::fetchAll),
        QStringLiteral("icloud.and.arrow.down"),
        {QStringLiteral("fetch"), QStringLiteral("sync"), QStringLiteral("remote"), QStringLiteral("prune")},
        [](MainWindowController &window) { window.fetchAction(); });
    add(QStringLiteral("Pull"), QStringLiteral("git pull"), key(S::pull), QStringLiteral("arrow.down"),
        {QStringLiteral("pull"), QStringLiteral("download"), QStringLiteral("sync"), QStringLiteral("update")},
        [](MainWindowController &window) { window.pullAction(); });
    add(QStringLiteral("Pull (Rebase)"), QStringLiteral("git pull --rebase"), key(S::pullRebase),
        QStringLiteral("arrow.down.circle"),
        {QStringLiteral("pull"), QStringLiteral("rebase"), QStringLiteral("sync"), QStringLiteral("update")},
        [](MainWindowController &window) { window.pullRebaseAction(); });
    add(QStringLiteral("Push"), QStringLiteral("git push"), key(S::push), QStringLiteral("arrow.up"),
        {QStringLiteral("push"), QStringLiteral("upload"), QStringLiteral("publish"), QStringLiteral("sync")},
        [](MainWindowController &window) { window.pushAction(); });
    add(QStringLiteral("Push with Options… (Force Push / Tags / Upstream)"),
        QStringLiteral("Configure --force-with-lease, --force, --tags, or -u"), QString(), QStringLiteral("arrow.up.circle"),
        {QStringLiteral("push"), QStringLiteral("force"), QStringLiteral("lease"), QStringLiteral("tags"),
         QStringLiteral("upstream"), QStringLiteral("options")},
        [](MainWindowController &window) { window.showPushSheet(); });
    add(QStringLiteral("Force Push with Lease"), QStringLiteral("git push --force-with-lease"),
        key(S::forcePushWithLease), QStringLiteral("exclamationmark.arrow.circlepath"),
        {QStringLiteral("force"), QStringLiteral("push"), QStringLiteral("lease"), QStringLiteral("rewrite")},
        [](MainWindowController &window) { window.forcePushWithLeaseAction(); });
    add(QStringLiteral("Toggle Git Command Transcript"), QStringLiteral("Show or hide raw executed Git commands"),
        key(S::toggleTranscript), QStringLiteral("terminal"),
        {QStringLiteral("console"), QStringLiteral("output"), QStringLiteral("log")},
        [](MainWindowController &window) { window.toggleTranscriptAction(); });

    const bool workspace = m_state->appMode.get() == AppViewMode::repositoryWorkspace;
    const std::optional<RepositoryStatusSnapshot> &status = m_state->session().status.get();
    if (workspace && status && status->operation) {
        const RepositoryOperationKind kind = status->operation->kind;
        const QString name = displayName(kind);
        QList<PaletteCommand> front;
        front.append(command(QStringLiteral("Continue ") + name, status->operation->summary(), QString(),
                             QStringLiteral("play.fill"),
                             {QStringLiteral("continue"), QStringLiteral("conflict"), QStringLiteral("rebase"),
                              QStringLiteral("merge")},
                             onWindow(this, [](MainWindowController &window) { window.continueOperationAction(); })));
        front.append(command(QStringLiteral("Abort ") + name,
                             QStringLiteral("Return to the state before the operation (undoable)"), QString(),
                             QStringLiteral("xmark.octagon"),
                             {QStringLiteral("abort"), QStringLiteral("cancel"), QStringLiteral("rebase"),
                              QStringLiteral("merge")},
                             onWindow(this, [](MainWindowController &window) { window.abortOperationAction(); })));
        if (kind != RepositoryOperationKind::merge)
            front.append(command(QStringLiteral("Skip Current ") + name + QStringLiteral(" Commit"),
                                 QStringLiteral("Drop the commit being applied and continue"), QString(),
                                 QStringLiteral("forward.fill"), {QStringLiteral("skip"), QStringLiteral("rebase")},
                                 onWindow(this, [](MainWindowController &window) { window.skipOperationAction(); })));
        // Each at the very front, so they end up in reverse status order.
        for (const WorkingTreeEntry &entry : status->conflictedEntries()) {
            const QString path = entry.path;
            front.prepend(command(QStringLiteral("Resolve Conflict: ") + path,
                                  QStringLiteral("Open the 3-way conflict resolver"), QString(),
                                  QStringLiteral("arrow.triangle.merge"),
                                  {QStringLiteral("conflict"), QStringLiteral("resolve"), QStringLiteral("merge"), path},
                                  onWindow(this, [path](MainWindowController &window) { window.resolveConflict(path); })));
        }
        commands = front + commands;
    }

    if (workspace) {
        for (const BranchInfo &branch : m_state->session().branches.get()) {
            if (branch.isRemote || branch.isCurrent || branch.isArchived)
                continue;
            const QString name = branch.name;
            commands.append(command(QStringLiteral("Switch Branch: ") + name, QStringLiteral("git switch ") + name,
                                    QString(), QStringLiteral("arrow.triangle.branch"),
                                    {QStringLiteral("checkout"), QStringLiteral("branch"), name},
                                    onWindow(this, [name](MainWindowController &window) {
                                        WindowActions::switchBranch(*window.state(), name);
                                    })));
        }
    }

    QSet<QString> listed;
    auto open = [this](const QString &path) {
        return onWindow(this, [path](MainWindowController &window) { window.openRepositoryFromPalette(path); });
    };
    for (const RepoBookmark &bookmark : m_state->home().bookmarks.get()) {
        listed.insert(bookmark.path);
        commands.append(command(QStringLiteral("Open Repo: ") + bookmark.name, bookmark.path, QString(),
                                QStringLiteral("folder.fill"), {}, open(bookmark.path)));
    }
    for (const QString &path : m_state->home().indexedLocalRepositories.get()) {
        if (listed.contains(path))
            continue;
        listed.insert(path);
        commands.append(command(QStringLiteral("Quick Open: ") + QFileInfo(path).fileName(), path, QString(),
                                QStringLiteral("folder"), {}, open(path)));
    }
    return commands;
}

} // namespace brindlemoor
