/*
 * Describes the app's commands, tells whether one can run now, runs it, and builds the rows of the
 * command palette. A CommandId is the key throughout: infoOf() describes it, all() stores the
 * descriptions at the index of their id, and info() reads them back. enabled() answers from the
 * window's state alone, while run() takes a context and a payload and passes the work to helpers,
 * parts of the state or the window. paletteCommands() joins the table's texts with live state, and
 * its rows hand back an id and a payload of the kind run() takes.
 */
#include "Commands/CommandRegistry.h"

#include "Commands/BranchCommands.h"
#include "Commands/CommitCommands.h"
#include "Commands/CompareCommands.h"
#include "Commands/OnboardingCommands.h"
#include "Commands/OperationCommands.h"
#include "Commands/RepositoryCommands.h"
#include "Commands/StashCommands.h"
#include "Commands/StashMenuItems.h"
#include "Palette/PaletteCommand.h"
#include "State/AppState.h"
#include "State/ParentBranchSyncActions.h"
#include "State/RefActions.h"
#include "State/SafetyConfirmations.h"
#include "State/WorkspaceActions.h"
#include "State/WorkingCopy/WorkingCopyFileActions.h"
#include "State/History/HistoryState.h"
#include "State/Home/HomeState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/Stash/StashState.h"
#include "State/WindowActions.h"

#include "Diagnostics/FeedbackConfiguration.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace brindlemoor {

namespace {

using S = ShortcutAction;
using Kind = WorkspaceSection::Kind;

// Turns literals into a string list, decoding them as UTF-8 and keeping their order. An empty list
// gives an empty result, which is what a command without keywords ends up with.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *word : list)
        out.append(QString::fromUtf8(word));
    return out;
}

// Fills the fields that most commands need. What is left out stays blank: without a shortcut the
// command has no binding from the preferences, and without palette texts it has nothing to show as
// a palette row. The fields not set here, such as makesWindow and fixedKeys, keep their defaults
// until infoOf() or all() changes them.
CommandInfo entry(CommandId id, const char *title, std::optional<ShortcutAction> shortcut, const char *symbol,
                  const char *paletteTitle = "", const char *paletteSubtitle = "",
                  std::initializer_list<const char *> keywords = {})
{
    CommandInfo info;
    info.id = id;
    // The titles hold characters outside ASCII, such as the ellipsis in "Settings…", so the bytes
    // must be decoded as UTF-8.
    info.title = QString::fromUtf8(title);
    info.shortcut = shortcut;
    info.symbol = QString::fromUtf8(symbol);
    info.paletteTitle = QString::fromUtf8(paletteTitle);
    info.paletteSubtitle = QString::fromUtf8(paletteSubtitle);
    info.keywords = words(keywords);
    return info;
}

// No default: a new command does not compile until it has its entry.
CommandInfo infoOf(CommandId id)
{
    using C = CommandId;
    // The ids with an empty title get their wording elsewhere, and the table gives them only a
    // symbol and, for some, the palette texts. A palette title that ends in a space is a prefix:
    // the functions that build palette rows append a name to it, so the space must stay.
    switch (id) {
    case C::checkForUpdates:
        return entry(id, "Check for Updates…", std::nullopt, "arrow.down.circle");
    case C::showSettings:
        return entry(id, "Settings…", S::openSettings, "gearshape", "Settings & Preferences…",
                     "Configure preferences, themes, profiles, AI & shortcuts",
                     {"preferences", "config", "theme", "font", "ai"});
    case C::addLocalRepository:
        return entry(id, "Add Local Repository…", S::addLocalRepo, "folder", "Add Local Repository…",
                     "Add an existing Git folder", {"open", "folder", "import"});
    // makesWindow is set by hand here because all() sets it only for the commands that show a
    // section.
    case C::cloneRepository: {
        CommandInfo info = entry(id, "Clone Repository…", S::cloneRepo, "arrow.down.doc", "Clone Git Repository…",
                                 "Clone from GitHub, Azure DevOps, GitLab, Forgejo, or URL",
                                 {"download", "url", "checkout"});
        info.makesWindow = true;
        return info;
    }
    case C::createRepository: {
        CommandInfo info = entry(id, "Create New Repository…", S::createRepo, "plus.rectangle.on.folder");
        info.makesWindow = true;
        return info;
    }
    // The palette subtitle is empty on purpose: paletteCommands() puts the label of the latest
    // undoable operation there each time the palette is built.
    case C::undoGit:
        return entry(id, "Undo Git Operation", S::undoGit, "arrow.uturn.backward", "Undo Last Git Operation", "",
                     {"revert", "rollback"});
    case C::focusSearch:
        return entry(id, "Find / Filter", S::focusSearch, "magnifyingglass");
    case C::refresh:
        return entry(id, "Refresh", S::refresh, "arrow.clockwise", "Refresh Repository",
                     "Reload working copy, branches, stashes and history", {"reload", "sync"});
    case C::stageAll:
        return entry(id, "Stage All Changes", S::stageAll, "checkmark.square", "Stage All Changes", "git add -A",
                     {"add", "index"});
    case C::newBranch:
        return entry(id, "New Branch…", S::newBranch, "arrow.triangle.branch", "Create New Branch…",
                     "Create and optionally switch to a new branch", {"branch", "checkout", "switch"});
    case C::switchBranch:
        return entry(id, "Switch Branch…", S::switchBranch, "arrow.left.arrow.right", "Switch Branch…",
                     "Checkout another local branch", {"checkout", "branch", "switch"});
    case C::mergeBranch:
        return entry(id, "Merge Branch…", S::mergeBranch, "arrow.triangle.merge", "Merge Branch…",
                     "Merge another branch into the current branch", {"merge", "integrate", "branch"});
    case C::rebaseBranch:
        return entry(id, "Rebase Onto Branch…", S::rebaseBranch, "arrow.up.and.line.horizontal.and.arrow.down",
                     "Rebase Onto Branch…", "Replay current branch commits onto another base branch",
                     {"rebase", "replay", "onto", "branch"});
    case C::compareRefs:
        return entry(id, "Compare Refs…", std::nullopt, "arrow.left.arrow.right", "Compare Refs…",
                     "Compare two branches, tags or commits (A...B / A..B)", {"diff", "compare", "range", "branches"});
    case C::fetchAll:
        return entry(id, "Fetch All", S::fetchAll, "icloud.and.arrow.down", "Fetch All Remotes",
                     "git fetch --all --prune", {"fetch", "sync", "remote", "prune"});
    case C::pull:
        return entry(id, "Pull", S::pull, "arrow.down", "Pull", "git pull", {"pull", "download", "sync", "update"});
    case C::pullRebase:
        return entry(id, "Pull (Rebase)", S::pullRebase, "arrow.down.circle", "Pull (Rebase)", "git pull --rebase",
                     {"pull", "rebase", "sync", "update"});
    case C::push:
        return entry(id, "Push", S::push, "arrow.up", "Push", "git push", {"push", "upload", "publish", "sync"});
    case C::pushWithOptions:
        return entry(id, "Push with Options (Force / Tags / Upstream)…", std::nullopt, "arrow.up.circle",
                     "Push with Options… (Force Push / Tags / Upstream)",
                     "Configure --force-with-lease, --force, --tags, or -u",
                     {"push", "force", "lease", "tags", "upstream", "options"});
    case C::forcePushWithLease:
        return entry(id, "Force Push with Lease…", S::forcePushWithLease, "exclamationmark.arrow.circlepath",
                     "Force Push with Lease", "git push --force-with-lease", {"force", "push", "lease", "rewrite"});
    case C::saveStash:
        return entry(id, "Save Stash", S::saveStash, "tray.and.arrow.down", "Save Stash",
                     "Stash current working copy modifications", {"stash", "push", "wip"});
    case C::popStash:
        return entry(id, "Pop Latest Stash", S::popStash, "tray.and.arrow.up", "Pop Latest Stash",
                     "Restore and drop top stash entry", {"stash", "apply", "restore"});
    // The trailing space counts, as paletteCommands() appends the application's name directly.
    // With "Terminal" in the preferences the row reads "Open Repository in Terminal".
    case C::openInTerminal:
        // The palette's title names the terminal of the preferences.
        return entry(id, "Open in Terminal", S::openInTerminal, "terminal", "Open Repository in ",
                     "Launch terminal at active repository root", {"shell", "cli", "zsh", "bash", "iterm", "ghostty"});
    case C::addWorktree:
        return entry(id, "Add Worktree…", std::nullopt, "plus.square.on.square");
    case C::loadMoreHistory:
        return entry(id, "", std::nullopt, "ellipsis");
    // The display name of the stopped operation follows "Continue ", and the operation's own
    // summary takes the place of the empty subtitle. Both are added in operationEntries(), so this
    // command is not part of paletteOrder.
    case C::continueOperation:
        return entry(id, "", std::nullopt, "play.fill", "Continue ", "",
                     {"continue", "conflict", "rebase", "merge"});
    case C::abortOperation:
        return entry(id, "", std::nullopt, "xmark.octagon", "Abort ",
                     "Return to the state before the operation (undoable)", {"abort", "cancel", "rebase", "merge"});
    // operationEntries() puts the operation's name after this prefix and " Commit" after the name.
    // A name of "Rebase" gives "Skip Current Rebase Commit".
    case C::skipOperation:
        return entry(id, "", std::nullopt, "forward.fill", "Skip Current ",
                     "Drop the commit being applied and continue", {"skip", "rebase"});
    case C::toggleSidebar:
        return entry(id, "Hide Sidebar", S::toggleSidebar, "sidebar.left");
    case C::servicesHub:
        return entry(id, "Services & Accounts Hub", std::nullopt, "cloud", "Services & Accounts Hub",
                     "Browse GitHub, Azure DevOps, GitLab, Forgejo & clone repos",
                     {"accounts", "github", "azure", "gitlab", "remote", "cloud"});
    case C::repositoriesHome:
        return entry(id, "Repositories Home", S::repositoriesHome, "square.grid.2x2", "Repositories Home",
                     "Manage folders, add, create, or clone repos", {"home", "repos", "folders", "bookmarks"});
    case C::showWorkingCopy:
        return entry(id, "Working Copy", S::sectionWorkingCopy, "tray.full", "Working Copy",
                     "Stage files, hunks, lines and commit", {"commit", "stage", "changes", "diff", "status"});
    case C::showHistory:
        return entry(id, "History", S::sectionHistory, "clock.arrow.circlepath", "History & Commit Inspector",
                     "Browse commits, changesets, and file trees", {"log", "commits", "graph", "tree"});
    case C::showStashes:
        return entry(id, "Stashes", S::sectionStashes, "archivebox", "Stashes",
                     "Inspect, save, apply, pop, or drop stashes", {"shelf", "wip"});
    case C::showPullRequests:
        return entry(id, "Pull Requests", S::sectionPullRequests, "arrow.triangle.pull", "Pull Requests",
                     "View, create, review & merge GitHub, GitLab, Bitbucket & Forgejo PRs",
                     {"pr", "mr", "merge request", "review"});
    case C::showBranchesReview:
        return entry(id, "Branches Review", S::sectionBranchesReview, "trash", "Branches Review",
                     "Clean up merged and stale branches", {"cleanup", "prune", "merged", "stale"});
    case C::showWorktrees:
        return entry(id, "Worktrees", S::sectionWorktrees, "square.stack.3d.up", "Worktrees Dashboard",
                     "Switch, add, or remove linked worktrees", {"wt", "linked"});
    case C::showHooks:
        return entry(id, "Hooks", S::sectionHooks, "bolt.horizontal", "Git Hooks",
                     "Inspect, toggle, create, or edit repository Git hooks",
                     {"hook", "pre-commit", "pre-push", "commit-msg", "husky", "lefthook", "pre-commit-config"});
    case C::showReflog:
        return entry(id, "Reflog", S::sectionReflog, "clock.arrow.2.circlepath", "Reflog",
                     "Every position HEAD pointed to — recover lost commits", {"reflog", "recover", "lost", "head"});
    case C::showRepositorySettings:
        return entry(id, "Repository Settings", S::sectionRepoSettings, "slider.horizontal.3", "Repository Settings",
                     "Manage remotes, per-repo Git identity & optimization",
                     {"remotes", "author", "committer", "origin"});
    case C::navigateBack:
        return entry(id, "Back", S::navigateBack, "chevron.left");
    case C::navigateForward:
        return entry(id, "Forward", S::navigateForward, "chevron.right");
    case C::commandPalette:
        return entry(id, "Command Palette…", S::commandPalette, "command");
    case C::toggleTranscript:
        return entry(id, "Toggle Git Command Transcript", S::toggleTranscript, "terminal",
                     "Toggle Git Command Transcript", "Show or hide raw executed Git commands",
                     {"console", "output", "log"});
    case C::clearTranscript:
        return entry(id, "", std::nullopt, "trash");
    case C::copyTranscript:
        return entry(id, "", std::nullopt, "doc.on.doc");
    case C::exportTranscript:
        return entry(id, "", std::nullopt, "square.and.arrow.up");
    case C::sendFeedback:
        return entry(id, "Send Feedback…", std::nullopt, "bubble.left");
    case C::exportDiagnostics:
        return entry(id, "Export Diagnostics…", std::nullopt, "square.and.arrow.up");
    case C::checkGitSetup:
        return entry(id, "Check Git Setup…", std::nullopt, "checkmark.seal");
    // This command has fixed keys instead of a ShortcutAction, so its key does not come from the
    // preferences. The palette falls back to fixedKeys only when there is no shortcut, which is
    // why the shortcut is nullopt here.
    case C::keyboardShortcuts: {
        CommandInfo info = entry(id, "Keyboard Shortcuts…", std::nullopt, "keyboard", "Keyboard Shortcuts…",
                                 "View and customize all keyboard shortcuts",
                                 {"keybindings", "hotkeys", "shortcuts", "keys"});
        info.fixedKeys = QKeySequence(QStringLiteral("Ctrl+/"));
        info.makesWindow = true;
        return info;
    }
    case C::documentation:
        return entry(id, "Brindlemoor Documentation", std::nullopt, "book");
    case C::website:
        return entry(id, "Brindlemoor Website", std::nullopt, "globe");
    case C::privacyPolicy:
        return entry(id, "Privacy Policy", std::nullopt, "hand.raised");
    // The path of the conflicted file follows the prefix. There is one palette row for each
    // conflicted file, all sharing this description and differing in title, keywords and payload.
    case C::resolveConflict:
        return entry(id, "", std::nullopt, "arrow.triangle.merge", "Resolve Conflict: ",
                     "Open the 3-way conflict resolver", {"conflict", "resolve", "merge"});
    // branchEntries() appends the branch name to the prefix and writes the matching git command as
    // the subtitle.
    case C::switchToBranch:
        return entry(id, "", std::nullopt, "arrow.triangle.branch", "Switch Branch: ", "", {"checkout", "branch"});
    // The prefix is used for bookmarked repositories. Indexed ones get a "Quick Open: " title in
    // repositoryEntries() but share the id, and so the same way of running.
    case C::openRepository:
        return entry(id, "", std::nullopt, "folder", "Open Repo: ");
    // A context menu's item names what it acts on in its own title.
    case C::copyText:
        return entry(id, "", std::nullopt, "doc.on.doc");
    case C::checkoutDetached:
        return entry(id, "", std::nullopt, "arrow.uturn.left");
    case C::createBranchAt:
        return entry(id, "", std::nullopt, "arrow.triangle.branch");
    case C::createTagAt:
        return entry(id, "", std::nullopt, "tag");
    case C::exportArchive:
        return entry(id, "", std::nullopt, "archivebox");
    case C::cherryPick:
        return entry(id, "", std::nullopt, "arrow.right.doc.on.clipboard");
    case C::revertCommit:
        return entry(id, "", std::nullopt, "arrow.uturn.backward");
    case C::fixupIntoCommit:
        return entry(id, "", std::nullopt, "wand.and.stars");
    case C::rewordCommit:
        return entry(id, "", std::nullopt, "pencil");
    case C::rebaseInteractively:
        return entry(id, "", std::nullopt, "list.bullet.indent");
    // Cases that share a return share only the symbol. The id passed on is the one asked for, so
    // each of the three resets still has its own description in the table.
    case C::resetSoft:
    case C::resetMixed:
    case C::resetHard:
        return entry(id, "", std::nullopt, "arrow.counterclockwise");
    case C::fetchRemote:
        return entry(id, "", std::nullopt, "icloud.and.arrow.down");
    case C::pushTag:
        return entry(id, "", std::nullopt, "arrow.up");
    case C::deleteTag:
    case C::deleteRemoteBranch:
    case C::deleteBranch:
    case C::removeWorktree:
        return entry(id, "", std::nullopt, "trash");
    case C::revealInHistory:
        return entry(id, "", std::nullopt, "clock.arrow.circlepath");
    case C::checkoutAndTrack:
        return entry(id, "", std::nullopt, "arrow.down.to.line");
    case C::mergeIntoHead:
        return entry(id, "", std::nullopt, "arrow.triangle.merge");
    case C::rebaseOnto:
        return entry(id, "", std::nullopt, "arrow.up.and.line.horizontal.and.arrow.down");
    case C::setBranchPinned:
        return entry(id, "", std::nullopt, "pin");
    case C::setBranchArchived:
        return entry(id, "", std::nullopt, "archivebox");
    case C::pushBranchTo:
    case C::publishBranch:
        return entry(id, "", std::nullopt, "arrow.up.circle");
    case C::contextForcePushWithLease:
        return entry(id, "", std::nullopt, "exclamationmark.arrow.circlepath");
    case C::syncCurrentBranch:
        return entry(id, "", std::nullopt, "arrow.triangle.2.circlepath");
    case C::renameBranch:
        return entry(id, "", std::nullopt, "pencil");
    case C::openWorktree:
    case C::openSubmodule:
        return entry(id, "", std::nullopt, "folder");
    case C::revealFolder:
    case C::revealSubmodule:
        return entry(id, "", std::nullopt, "folder.badge.gearshape");
    case C::compareWithHEAD:
    case C::compareRef:
        return entry(id, "", std::nullopt, "arrow.left.arrow.right");
    case C::initializeSubmodule:
    case C::updateSubmodule:
        return entry(id, "", std::nullopt, "arrow.down.circle");
    case C::syncSubmodule:
        return entry(id, "", std::nullopt, "arrow.triangle.2.circlepath");
    case C::showSubmoduleSettings:
        return entry(id, "", std::nullopt, "slider.horizontal.3");
    case C::openFiles:
        return entry(id, "", std::nullopt, "doc");
    case C::revealFiles:
        return entry(id, "", std::nullopt, "folder");
    case C::showFileHistory:
        return entry(id, "", std::nullopt, "clock");
    case C::showBlame:
        return entry(id, "", std::nullopt, "person.text.rectangle");
    case C::stageFiles:
        return entry(id, "", std::nullopt, "plus.circle");
    case C::unstageFiles:
        return entry(id, "", std::nullopt, "minus.circle");
    case C::untrackFiles:
        return entry(id, "", std::nullopt, "eye.slash");
    case C::moveFilesToTrash:
        return entry(id, "", std::nullopt, "trash");
    case C::openInMergeTool:
    case C::openConflictResolver:
        return entry(id, "", std::nullopt, "arrow.triangle.merge");
    case C::resolveUsingOurs:
    case C::resolveUsingTheirs:
        return entry(id, "", std::nullopt, "checkmark.circle");
    case C::discardFiles:
        return entry(id, "", std::nullopt, "arrow.uturn.backward");
    case C::stashFiles:
        return entry(id, "", std::nullopt, "tray.and.arrow.down");
    case C::ignorePaths:
    case C::excludePaths:
        return entry(id, "", std::nullopt, "eye.slash");
    case C::applyStash:
    case C::applyStashRestoringIndex:
    case C::applyStashFile:
        return entry(id, "", std::nullopt, "tray.and.arrow.up");
    case C::popStashEntry:
        return entry(id, "", std::nullopt, "tray.and.arrow.up.fill");
    case C::createBranchFromStash:
        return entry(id, "", std::nullopt, "arrow.triangle.branch");
    case C::exportStashPatch:
        return entry(id, "", std::nullopt, "square.and.arrow.up");
    case C::copyStashText:
    case C::copyStashMessages:
    case C::copyStashReferences:
        return entry(id, "", std::nullopt, "doc.on.doc");
    case C::dropStashes:
    case C::dropAllStashes:
        return entry(id, "", std::nullopt, "trash");
    case C::saveComposedStash:
        return entry(id, "", std::nullopt, "tray.and.arrow.down");
    case C::selectAllStashes:
        return entry(id, "", std::nullopt, "checkmark.circle");
    case C::clearStashSelection:
        return entry(id, "", std::nullopt, "xmark.circle");
    }
    // Reached only by a value that is no listed command. The result is a default description, so a
    // caller always gets something to store.
    return {};
}

// The palette's fixed commands, top to bottom.
constexpr CommandId paletteOrder[] = {
    CommandId::servicesHub,      CommandId::repositoriesHome,   CommandId::showSettings,
    CommandId::keyboardShortcuts, CommandId::addLocalRepository, CommandId::cloneRepository,
    CommandId::openInTerminal,   CommandId::showWorkingCopy,    CommandId::showHistory,
    CommandId::showStashes,      CommandId::showPullRequests,   CommandId::compareRefs,
    CommandId::showBranchesReview, CommandId::showWorktrees,    CommandId::showHooks,
    CommandId::showRepositorySettings, CommandId::showReflog,   CommandId::refresh,
    CommandId::stageAll,         CommandId::saveStash,          CommandId::popStash,
    CommandId::undoGit,          CommandId::newBranch,          CommandId::switchBranch,
    CommandId::mergeBranch,      CommandId::rebaseBranch,       CommandId::fetchAll,
    CommandId::pull,             CommandId::pullRebase,         CommandId::push,
    CommandId::pushWithOptions,  CommandId::forcePushWithLease, CommandId::toggleTranscript,
};

// The one stash a command names, while it is still there.
std::optional<StashInfo> onlyStash(const AppState &state, const CommandPayload &payload)
{
    // The payload carries ids rather than stashes, so they are looked up in the current state when
    // the command runs, not when its menu was built.
    const QList<StashInfo> named = stashesNamed(state, payload.stashIds);
    // No match and several matches both give nullopt, so a command meant for one stash does
    // nothing instead of picking one. With two ids that both still exist the size is 2 and the
    // result is empty. The stash is returned as a copy, independent of the looked-up list.
    return named.size() == 1 ? std::optional(named.first()) : std::nullopt;
}

} // namespace

// Maps a command to the section it shows, and gives nullopt for the others. all() uses that answer
// to decide which commands open a window, and run() relies on it to find the section to select. A
// new section command therefore needs a case here, in commandShowing() and in run().
std::optional<WorkspaceSection::Kind> sectionOf(CommandId id)
{
    switch (id) {
    case CommandId::showWorkingCopy:
        return Kind::workingCopy;
    case CommandId::showHistory:
        return Kind::history;
    case CommandId::showStashes:
        return Kind::stashes;
    case CommandId::showPullRequests:
        return Kind::pullRequests;
    case CommandId::showBranchesReview:
        return Kind::branchesReview;
    case CommandId::showWorktrees:
        return Kind::worktrees;
    case CommandId::showHooks:
        return Kind::hooks;
    case CommandId::showReflog:
        return Kind::reflog;
    case CommandId::showRepositorySettings:
        return Kind::settings;
    default:
        return std::nullopt;
    }
}

// The inverse of sectionOf(): for each kind listed here, sectionOf(commandShowing(kind)) gives the
// same kind back. Keep the two switches in step when a section is added.
CommandId commandShowing(WorkspaceSection::Kind kind)
{
    switch (kind) {
    case Kind::history:
        return CommandId::showHistory;
    case Kind::workingCopy:
        return CommandId::showWorkingCopy;
    case Kind::stashes:
        return CommandId::showStashes;
    case Kind::pullRequests:
        return CommandId::showPullRequests;
    case Kind::branchesReview:
        return CommandId::showBranchesReview;
    case Kind::worktrees:
        return CommandId::showWorktrees;
    case Kind::hooks:
        return CommandId::showHooks;
    case Kind::reflog:
        return CommandId::showReflog;
    case Kind::settings:
        return CommandId::showRepositorySettings;
    }
    // Needed because the switch has no default and the function must return a command. A value
    // outside the listed kinds falls back to the history.
    return CommandId::showHistory;
}

namespace CommandRegistry {

// Builds the table on the first call and returns the same list from then on. The initialisation of
// a local static runs once even if several threads arrive together. As the list is const,
// references into it stay valid for the rest of the program, which info() and its callers depend
// on.
const QList<CommandInfo> &all()
{
    static const QList<CommandInfo> table = [] {
        QList<CommandInfo> list;
        // The ids are walked from 0 upward and appended one by one, so the entry for an id sits at
        // the index equal to its number. Skipping or sorting entries here would make info() return
        // the wrong command.
        for (int raw = 0; raw < commandIdCount; ++raw) {
            CommandInfo command = infoOf(CommandId(raw));
            // A section asked for with no window open shows in a new one.
            if (sectionOf(command.id))
                command.makesWindow = true;
            list.append(std::move(command));
        }
        return list;
    }();
    return table;
}

// Finds a command by position, without a search. The id must be below commandIdCount, since at()
// does not accept an index outside the list.
const CommandInfo &info(CommandId id)
{
    return all().at(int(id));
}

// Answers from the state only and changes nothing, so it can be asked as often as a menu needs.
// Commands without a case count as enabled, so a new command that needs an open repository must be
// added here. run() does not ask this function.
bool enabled(CommandId id, const AppState &state)
{
    using C = CommandId;
    // The two flags are nested: repository is true only in the workspace view and with an active
    // service. On the home screen it is false even if the session still has a service.
    const bool workspace = state.appMode.get() == AppViewMode::repositoryWorkspace;
    const bool repository = workspace && state.session().activeService.get();
    // The snapshot is optional and may be missing, so it has to be tested before it is read.
    const std::optional<RepositoryStatusSnapshot> &status = state.session().status.get();
    switch (id) {
    case C::toggleSidebar:
        return workspace;
    case C::undoGit:
        // Needs a recorded label, the same value that the palette shows as the subtitle of this
        // command.
        return repository && state.operations().latestUndoLabel.get().has_value();
    case C::popStash:
        return repository && !state.session().stashes.get().isEmpty();
    case C::saveStash:
        // Without a status the answer is no, as there is nothing to tell that changes exist. With
        // one, a dirty count of 0 disables the command and 1 is enough to enable it.
        return repository && status && status->dirtyCount() > 0;
    case C::fetchAll:
    case C::pull:
    case C::pullRebase:
    case C::push:
    case C::pushWithOptions:
    case C::forcePushWithLease:
    case C::stageAll:
    case C::openInTerminal:
    case C::newBranch:
    case C::switchBranch:
    case C::mergeBranch:
    case C::rebaseBranch:
    case C::compareRefs:
        return repository;
    // The current branch's sync items of the sidebar act on the open repository.
    case C::contextForcePushWithLease:
    case C::syncCurrentBranch:
        return repository;
    // Offered while the history of a repository has pages left to load.
    case C::loadMoreHistory:
        // Both conditions matter: the page context says where loading would go on, and the end
        // flag says that there is nothing further. Without a context there is no page to continue
        // from, even if the end was not reached.
        return repository && state.history().historyPageContext->has_value() &&
               !state.history().historyReachedEnd.get();
    case C::continueOperation:
    case C::abortOperation:
    case C::skipOperation:
        // The three share one rule, kept in WindowActions, so they become available and
        // unavailable together.
        return WindowActions::canControlOperation(state);
    case C::navigateBack:
        // The workspace counts as a place to go back from even with an empty stack, so Back is
        // disabled only outside it with nothing recorded. Forward has no such exception and
        // depends on its stack alone.
        return !state.navBackStack.get().isEmpty() || workspace;
    case C::navigateForward:
        return !state.navForwardStack.get().isEmpty();
    case C::checkForUpdates: {
        // The pointer can be null, in which case the command is disabled. run() tests it again,
        // because it can be reached without this check.
        const UpdateChecks *updates = state.updateManager().get();
        return updates && updates->canCheckForUpdates();
    }
    default:
        return true;
    }
}

// Carries out one command and returns. Payload fields have no fixed meaning: text can be a branch,
// a commit, a path or plain text depending on the id, so whoever builds a payload must match the
// case that reads it. An id without a case would leave the switch and do nothing.
void run(CommandId id, CommandContext &context, const CommandPayload &payload)
{
    using C = CommandId;
    // Not checked against enabled(): the menu's items are disabled while they cannot run, and the
    // other ways in check their own preconditions.
    AppState &state = context.state;
    switch (id) {
    case C::checkForUpdates: {
        UpdateChecks *updates = state.updateManager().get();
        if (!updates)
            return;
        // The check runs in the background; the status line says that it runs and what it found.
        const QString running = QStringLiteral("Checking for updates…");
        // The activity is opened before the check starts because the callback needs its id to
        // close it.
        const QUuid activity = state.beginActivity(running, std::nullopt, 0);
        state.statusMessage = running;
        // The answer may come after the window has closed. QPointer turns null when the state
        // object is destroyed, so the callback can notice that and stop; a plain reference would
        // dangle. The activity id is captured by value for the same reason.
        updates->checkForUpdatesInteractive([window = QPointer<AppState>(&state), activity](const QString &found) {
            if (!window)
                return;
            // The result replaces the running text in the status line and also ends the activity.
            // Without the second call the activity opened above would stay open.
            window->statusMessage = found;
            window->endActivity(activity, found);
        });
        return;
    }
    case C::refresh:
        WindowActions::refresh(state);
        return;
    case C::fetchAll:
        WindowActions::fetch(state);
        return;
    case C::pull:
        // The flag selects between the two pulls: false here for the plain one, true below for the
        // one that rebases.
        WindowActions::pull(state, false);
        return;
    case C::pullRebase:
        WindowActions::pull(state, true);
        return;
    case C::push:
        WindowActions::push(state);
        return;
    case C::saveStash:
        WindowActions::stash(state);
        return;
    case C::popStash:
        WindowActions::popLatestStash(state);
        return;
    case C::undoGit:
        WindowActions::undoLatest(state);
        return;
    case C::stageAll:
        WindowActions::stageAll(state);
        return;
    case C::continueOperation:
        WindowActions::continueOperation(state);
        return;
    case C::loadMoreHistory:
        state.history().loadMoreHistory();
        return;
    case C::openInTerminal:
        state.integrations().openActiveRepoInTerminal();
        return;
    case C::servicesHub:
        state.showServicesHub();
        return;
    case C::repositoriesHome:
        state.showRepositoriesHome();
        return;
    case C::navigateBack:
        state.goBack();
        return;
    case C::navigateForward:
        state.goForward();
        return;
    case C::switchToBranch:
        // An empty payload is dropped here, so the switch is never asked for without a branch
        // name. The opening of a repository and the detached checkout below are guarded the same
        // way.
        if (!payload.isEmpty())
            WindowActions::switchBranch(state, payload.text);
        return;
    case C::openRepository:
        if (!payload.isEmpty())
            context.openRepository(payload.text);
        return;
    case C::copyText:
        CommitCommands::copyText(context, payload.text);
        return;
    case C::checkoutDetached:
        if (!payload.isEmpty())
            WindowActions::checkoutDetached(state, payload.text);
        return;
    case C::createBranchAt:
        CommitCommands::createBranchAt(context, payload.text);
        return;
    case C::createTagAt:
        CommitCommands::createTagAt(context, payload.text);
        return;
    case C::exportArchive:
        CommitCommands::exportArchive(context, payload.text);
        return;
    case C::cherryPick:
        CommitCommands::cherryPick(context, payload.text);
        return;
    case C::revertCommit:
        CommitCommands::revert(context, payload.text);
        return;
    case C::fixupIntoCommit:
        CommitCommands::fixupInto(context, payload.text);
        return;
    case C::rewordCommit:
        CommitCommands::reword(context, payload.text);
        return;
    case C::rebaseInteractively:
        CommitCommands::planInteractiveRebase(context, payload.text);
        return;
    case C::resetSoft:
        // The three resets take the same commit from the payload and differ only in the mode
        // passed on, so the mode must match the id of its case.
        CommitCommands::reset(context, payload.text, ResetMode::soft);
        return;
    case C::resetMixed:
        CommitCommands::reset(context, payload.text, ResetMode::mixed);
        return;
    case C::resetHard:
        CommitCommands::reset(context, payload.text, ResetMode::hard);
        return;
    case C::fetchRemote:
        WindowActions::fetchRemote(state, payload.text);
        return;
    case C::pushTag:
        RefActions::pushTag(state, payload.text, payload.second);
        return;
    case C::deleteTag:
        BranchCommands::deleteTag(context, payload.text);
        return;
    case C::revealInHistory:
        // The payload names what to reveal, and it travels inside the section value. The window
        // gets the change of section and the target in one call.
        context.window.selectSection(WorkspaceSection::history(payload.text));
        return;
    case C::checkoutAndTrack:
        WindowActions::checkoutAndTrack(state, payload.text, payload.second);
        return;
    case C::mergeIntoHead:
        // Acts at once on the ref in the payload. The mergeBranch command below has no ref yet and
        // opens a picker first; rebaseOnto and rebaseBranch differ in the same way.
        ParentBranchSyncActions::merge(state, payload.text);
        return;
    case C::rebaseOnto:
        BranchCommands::rebaseOnto(context, payload.text);
        return;
    case C::deleteRemoteBranch:
        BranchCommands::deleteRemoteBranch(context, payload.text, payload.second);
        return;
    case C::setBranchPinned:
        WindowActions::setBranchPinned(state, payload.text, payload.flag);
        return;
    case C::setBranchArchived: {
        // The payload's flag is the state wanted, while the action called toggles. The branch is
        // therefore handed over with the opposite state: a flag of true gives isArchived false,
        // which the toggle turns into true. Passing the flag unchanged would leave the branch as
        // it was. Only the name and this flag are filled in.
        BranchInfo branch;
        branch.name = payload.text;
        branch.isArchived = !payload.flag;
        WorkspaceActions::toggleArchived(state, branch);
        return;
    }
    case C::pushBranchTo:
        // The strings are passed as a list and so are told apart by position alone. Their order
        // here must stay as pushBranch expects it; the shorter list of publishBranch below follows
        // the same rule.
        BranchCommands::pushBranch(context, QStringList{payload.text, payload.second, payload.third});
        return;
    case C::publishBranch:
        BranchCommands::publishBranch(context, QStringList{payload.text, payload.second});
        return;
    case C::contextForcePushWithLease:
        // The sidebar has its own entry point, separate from the forcePushWithLease command of the
        // menu and palette. A change to one of the two calls does not reach the other.
        BranchCommands::forcePushWithLeaseFromSidebar(context);
        return;
    case C::syncCurrentBranch:
        BranchCommands::syncCurrentBranch(context);
        return;
    case C::renameBranch:
        BranchCommands::renameBranch(context, payload.text);
        return;
    case C::deleteBranch:
        BranchCommands::deleteBranch(context, payload.text, payload.flag);
        return;
    case C::openWorktree:
        state.session().openRepository(payload.text, true);
        return;
    case C::revealFolder:
        // fromLocalFile builds a proper file URL from the path. Parsing the path as a URL string
        // could misread it, for example taking the drive letter of a Windows path as a scheme or a
        // # as the start of a fragment.
        context.openURL(QUrl::fromLocalFile(payload.text));
        return;
    case C::showFileHistory:
        // The revision goes along with the path, so the history can be asked for a file as seen
        // from a given commit. Blame below uses the same pair.
        state.history().requestFileHistory(payload.text, payload.revision);
        return;
    case C::showBlame:
        state.history().requestBlame(payload.text, payload.revision);
        return;
    case C::stageFiles:
        // Staging the files as they stand is also what marks a conflict resolved.
        WindowActions::markResolved(state, entryPaths(payload.entries));
        return;
    case C::unstageFiles:
        // Takes the whole entries from the payload, where the staging above needs only their
        // paths.
        WorkingCopyFileActions::unstage(state, payload.entries);
        return;
    case C::untrackFiles:
        WorkingCopyFileActions::untrack(state, payload.entries);
        return;
    case C::openInMergeTool:
        state.operations().openInExternalMergeTool(payload.text);
        return;
    case C::openConflictResolver:
        state.operations().requestConflictResolver(payload.text);
        return;
    case C::applyStash:
    case C::applyStashRestoringIndex:
        // Both commands end in one call, and the comparison supplies its flag: false for
        // applyStash, true for applyStashRestoringIndex. If the stash has gone since the menu
        // opened, nothing happens.
        if (const std::optional<StashInfo> stash = onlyStash(state, payload))
            state.stash().applyStash(*stash, id == C::applyStashRestoringIndex);
        return;
    case C::popStashEntry:
        if (const std::optional<StashInfo> stash = onlyStash(state, payload))
            state.stash().popStash(*stash);
        return;
    case C::applyStashFile:
        // Two parts of the payload are needed here: the stash ids say which stash, and the text
        // says which file in it.
        if (const std::optional<StashInfo> stash = onlyStash(state, payload))
            state.operations().applyStashFile(*stash, payload.text);
        return;
    case C::createBranchFromStash:
        if (const std::optional<StashInfo> stash = onlyStash(state, payload))
            StashCommands::presentCreateBranch(context, *stash);
        return;
    case C::exportStashPatch:
        if (const std::optional<StashInfo> stash = onlyStash(state, payload))
            StashCommands::exportPatch(context, *stash);
        return;
    case C::resolveUsingOurs:
        // The two resolutions use the same list of paths and differ only in the side, so several
        // conflicted files can be settled by one command.
        WindowActions::resolveConflicts(state, payload.paths, ConflictResolutionSide::ours);
        return;
    case C::resolveUsingTheirs:
        WindowActions::resolveConflicts(state, payload.paths, ConflictResolutionSide::theirs);
        return;
    case C::ignorePaths:
        WorkingCopyFileActions::addIgnoreRules(state, payload.paths);
        return;
    case C::excludePaths:
        WorkingCopyFileActions::addExcludeRules(state, payload.paths);
        return;
    case C::removeWorktree:
        // The removal waits for the answer to a question, and by then this call may have returned.
        // The folder is therefore copied into the callback, as the payload is only a reference,
        // and the window is held through a QPointer.
        SafetyConfirmations::confirmWorktreeRemoval(
            payload.text, context.confirmer(), [window = QPointer<AppState>(&state), folder = payload.text](bool remove) {
                // Both must hold: the window still exists and the answer was yes. A refusal ends
                // here without any change.
                if (window && remove)
                    WindowActions::removeWorktree(*window, folder);
            });
        return;
    case C::compareWithHEAD:
        // The base of the comparison is the difference between the two: HEAD here, and a default
        // base for compareRef below. Both take the ref to compare from the payload.
        CompareCommands::compareWithHEAD(context, payload.text);
        return;
    case C::compareRef:
        CompareCommands::compareWithDefaultBase(context, payload.text);
        return;
    case C::openSubmodule:
        CompareCommands::openSubmodule(context, payload.text);
        return;
    case C::initializeSubmodule:
        CompareCommands::initializeSubmodule(context, payload.text);
        return;
    case C::updateSubmodule:
        CompareCommands::updateSubmodule(context, payload.text);
        return;
    case C::syncSubmodule:
        CompareCommands::syncSubmodule(context, payload.text);
        return;
    case C::revealSubmodule:
        CompareCommands::revealSubmodule(context, payload.text);
        return;
    case C::showSubmoduleSettings:
        CompareCommands::showSubmoduleSettings(context);
        return;
        return;
    case C::documentation:
        context.openURL(FeedbackConfiguration::documentationURL());
        return;
    case C::website:
        context.openURL(FeedbackConfiguration::websiteURL());
        return;
    case C::privacyPolicy:
        context.openURL(FeedbackConfiguration::privacyPolicyURL());
        return;
    case C::commandPalette:
        RepositoryCommands::presentCommandPalette(context);
        return;
    case C::pushWithOptions:
        BranchCommands::presentPushSheet(context);
        return;
    case C::forcePushWithLease:
        BranchCommands::forcePushWithLease(context);
        return;
    case C::newBranch:
        BranchCommands::presentNewBranchSheet(context);
        return;
    case C::switchBranch:
        // Switching, merging and rebasing share one picker, and the kind tells it which of them
        // the chosen branch is for.
        BranchCommands::presentBranchPicker(context, WindowActions::BranchPickerKind::switchBranch);
        return;
    case C::mergeBranch:
        BranchCommands::presentBranchPicker(context, WindowActions::BranchPickerKind::merge);
        return;
    case C::rebaseBranch:
        BranchCommands::presentBranchPicker(context, WindowActions::BranchPickerKind::rebase);
        return;
    case C::compareRefs:
        CompareCommands::compareCurrentBranch(context);
        return;
    case C::addLocalRepository:
        // From the palette: into the home folder it shows.
        RepositoryCommands::presentOpenRepositoryDialog(context, payload.isEmpty() ? std::nullopt
                                                                                   : std::optional<QString>(payload.text));
        return;
    case C::cloneRepository:
        // The empty string and nullopt start the sheet with nothing filled in, since the command
        // has no address or folder to offer.
        RepositoryCommands::presentCloneSheet(context, QString(), std::nullopt);
        return;
    case C::createRepository:
        RepositoryCommands::presentCreateRepoSheet(context, std::nullopt);
        return;
    case C::addWorktree:
        RepositoryCommands::presentAddWorktreeSheet(context);
        return;
    case C::copyTranscript:
        RepositoryCommands::copyTranscript(context);
        return;
    case C::exportTranscript:
        RepositoryCommands::exportTranscript(context);
        return;
    case C::sendFeedback:
        RepositoryCommands::presentFeedbackSheet(context);
        return;
    case C::exportDiagnostics:
        RepositoryCommands::exportDiagnostics(context);
        return;
    case C::checkGitSetup:
        OnboardingCommands::checkGitSetup(context);
        return;
    case C::showSettings:
        // Opens the settings without naming a tab. The keyboardShortcuts command below uses the
        // same call but names the keybindings tab.
        context.showSettings();
        return;
    case C::keyboardShortcuts:
        context.showSettings(SettingsTab::keybindings);
        return;
    case C::resolveConflict:
        CommitCommands::resolveConflict(context, payload.text);
        return;
    case C::abortOperation:
        // Abort and skip are given the confirmer so that they can ask first, as they discard work
        // in progress. Continue, further up, runs without one.
        OperationCommands::confirmAndAbort(state, context.confirmer());
        return;
    case C::skipOperation:
        OperationCommands::confirmAndSkip(state, context.confirmer());
        return;
    case C::showWorkingCopy:
    case C::showHistory:
    case C::showStashes:
    case C::showPullRequests:
    case C::showBranchesReview:
    case C::showWorktrees:
    case C::showHooks:
    case C::showReflog:
    case C::showRepositorySettings:
        // The dereference relies on sectionOf() having a value for every id in the cases above.
        // Adding a case here without adding it there would read an empty optional.
        context.window.selectSection(WorkspaceSection::of(*sectionOf(id)));
        return;
    // The window's layout and panes.
    case C::toggleSidebar:
    case C::toggleTranscript:
    case C::clearTranscript:
    case C::focusSearch:
    // The working copy's table, with its own questions and file opener.
    case C::openFiles:
    case C::revealFiles:
    case C::moveFilesToTrash:
    case C::discardFiles:
    case C::stashFiles:
    // The stash screen's list, composer and copy marks.
    case C::copyStashText:
    case C::copyStashMessages:
    case C::copyStashReferences:
    case C::dropStashes:
    case C::dropAllStashes:
    case C::saveComposedStash:
    case C::selectAllStashes:
    case C::clearStashSelection:
        // These commands need things that only the window holds, so the id and payload go to it
        // unchanged. The window must handle them itself: sending them back through run() would end
        // up here again without end.
        context.window.perform(id, payload);
        return;
    }
}

namespace {

using PaletteRun = std::function<void(CommandId id, const CommandPayload &payload)>;

// Makes a command's palette entry: the title and subtitle given, the shortcut text as the preferences
// it was made with bind it, the command's symbol and words, and an action that runs it.
class PaletteEntryMaker {
public:
    // Stores references to both arguments and copies neither, so the preferences and the callback
    // must outlive the maker. paletteCommands() meets this by declaring its copy of the
    // preferences before the maker.
    PaletteEntryMaker(const AppPreferences &preferences, const PaletteRun &run) : m_preferences(preferences), m_run(run)
    {
    }

    // Builds one row from the table and the texts passed in. The title and subtitle come from the
    // caller because many rows are worded from live state, while the symbol, keywords and shortcut
    // come from the table. The extra keywords make a row findable by its own branch name or path.
    [[nodiscard]] PaletteCommand operator()(CommandId id, QString title, QString subtitle, const CommandPayload &payload,
                                            const QStringList &extraKeywords = {}) const
    {
        const CommandInfo &command = info(id);
        PaletteCommand entry;
        entry.title = std::move(title);
        entry.subtitle = std::move(subtitle);
        // A binding from the preferences comes first and fixed keys are the fallback; with
        // neither, the shortcut text stays empty. keyboardShortcuts takes the second way: its
        // "Ctrl+/" is written in the platform's own form, which on macOS shows the Command key.
        if (command.shortcut)
            entry.shortcut = m_preferences.combo(*command.shortcut).displayString();
        else if (!command.fixedKeys.isEmpty())
            entry.shortcut = command.fixedKeys.toString(QKeySequence::NativeText);
        entry.systemImage = command.symbol;
        entry.keywords = command.keywords + extraKeywords;
        // The action copies the callback, the id and the payload, because rows live on after the
        // maker and the arguments of this call are gone. Capturing the maker itself would leave
        // the action with dangling references.
        entry.action = [run = m_run, id, payload] { run(id, payload); };
        return entry;
    }

private:
    // A reference to a copy taken when the palette is built, so that all its rows show the same
    // set of bindings.
    const AppPreferences &m_preferences;
    const PaletteRun &m_run;
};

// Continue, abort and skip of the stopped operation, with the resolution of each conflicted file
// before them in reverse status order.
QList<PaletteCommand> operationEntries(const RepositoryStatusSnapshot &status, const PaletteEntryMaker &make)
{
    // The kind decides two things: the name shown in the titles, and whether the skip row is
    // offered.
    const RepositoryOperationKind kind = status.operation->kind;
    const QString name = displayName(kind);
    QList<PaletteCommand> front;
    front.append(make(CommandId::continueOperation, info(CommandId::continueOperation).paletteTitle + name,
                      status.operation->summary(), {}));
    front.append(make(CommandId::abortOperation, info(CommandId::abortOperation).paletteTitle + name,
                      info(CommandId::abortOperation).paletteSubtitle, {}));
    // A merge has no series of commits to step through, so it gets only the continue and abort
    // rows.
    if (kind != RepositoryOperationKind::merge)
        front.append(make(CommandId::skipOperation,
                          info(CommandId::skipOperation).paletteTitle + name + QStringLiteral(" Commit"),
                          info(CommandId::skipOperation).paletteSubtitle, {}));
    // Each at the very front, so they end up in reverse status order.
    for (const WorkingTreeEntry &entry : status.conflictedEntries())
        front.prepend(make(CommandId::resolveConflict, info(CommandId::resolveConflict).paletteTitle + entry.path,
                           info(CommandId::resolveConflict).paletteSubtitle, entry.path, {entry.path}));
    // The resolver rows stand above continue, which fits the order of work: conflicts are resolved
    // before the operation can go on.
    return front;
}

// A switch to each local branch other than the current one and the archived ones.
QList<PaletteCommand> branchEntries(const AppState &state, const PaletteEntryMaker &make)
{
    QList<PaletteCommand> commands;
    for (const BranchInfo &branch : state.session().branches.get()) {
        // One matching flag is enough to leave a branch out. Remote branches are not local names
        // to switch to, the current one would change nothing, and archived ones are kept out of
        // the list.
        if (branch.isRemote || branch.isCurrent || branch.isArchived)
            continue;
        // The branch name is used four times: in the title, in the command shown as subtitle, as
        // the payload that run() switches to, and as a keyword for the search.
        commands.append(make(CommandId::switchToBranch, info(CommandId::switchToBranch).paletteTitle + branch.name,
                             QStringLiteral("git switch ") + branch.name, branch.name, {branch.name}));
    }
    return commands;
}

// The opening of each bookmarked repository, then of each indexed one not bookmarked.
QList<PaletteCommand> repositoryEntries(const AppState &state, const PaletteEntryMaker &make)
{
    QList<PaletteCommand> commands;
    QSet<QString> listed;
    for (const RepoBookmark &bookmark : state.home().bookmarks.get()) {
        // Remembering the path is what keeps the second loop from listing this repository again.
        listed.insert(bookmark.path);
        PaletteCommand open = make(CommandId::openRepository, info(CommandId::openRepository).paletteTitle + bookmark.name,
                                   bookmark.path, bookmark.path);
        // Replaces the plain folder symbol from the table, so a bookmark can be told from an
        // indexed repository at a glance.
        open.systemImage = QStringLiteral("folder.fill");
        commands.append(open);
    }
    for (const QString &path : state.home().indexedLocalRepositories.get()) {
        // Skips bookmarked paths and also repeats within the indexed list itself, because each
        // path shown is added to the set as well. With a bookmark on /a and the index /a, /b, /b,
        // only one row for /b is added.
        if (listed.contains(path))
            continue;
        listed.insert(path);
        // An indexed repository has no name of its own, so the last part of the path serves:
        // /home/me/app shows as "Quick Open: app". The full path stays visible as the subtitle and
        // tells folders of the same name apart.
        commands.append(
            make(CommandId::openRepository, QStringLiteral("Quick Open: ") + QFileInfo(path).fileName(), path, path));
    }
    return commands;
}

} // namespace

// Builds the whole list anew from the current state. From top to bottom it holds the rows of a
// stopped operation, the fixed commands, the branches and the repositories. The fixed commands are
// listed without asking enabled(), so a row does not promise that its command can run. The
// callback receives an id and a payload, and the caller supplies the context that run() needs.
QList<PaletteCommand> paletteCommands(const AppState &state, const PaletteRun &run)
{
    // Read once: the shortcut texts and the terminal's name are those of this opening.
    const AppPreferences preferences = state.preferences.get();
    // The maker refers to the local copy above, so it must not leave this function. The finished
    // rows do not depend on it, as their texts and actions are copies.
    const PaletteEntryMaker make(preferences, run);

    QList<PaletteCommand> commands;
    // A command added to paletteOrder needs a palette title in infoOf(), because the row takes its
    // text from there and not from the menu title.
    for (const CommandId id : paletteOrder) {
        const CommandInfo &command = info(id);
        // The texts are copied because some are changed below, while the table is shared and
        // constant.
        QString title = command.paletteTitle;
        QString subtitle = command.paletteSubtitle;
        CommandPayload payload;
        // Three commands need something from the live state: a name after the title, a subtitle,
        // or a payload. For the folder filter, no selection becomes an empty string, which run()
        // reads as no folder given. The other commands keep the table's texts and an empty
        // payload.
        if (id == CommandId::openInTerminal)
            title += preferences.terminalApplication;
        else if (id == CommandId::undoGit)
            subtitle = state.operations().latestUndoLabel.get().value_or(QStringLiteral("No operation recorded"));
        else if (id == CommandId::addLocalRepository)
            payload = state.home().selectedFolderFilterId.get().value_or(QString());
        commands.append(make(id, std::move(title), std::move(subtitle), payload));
    }

    // The same test as in enabled(). On the home screen the rows for operations and branches are
    // left out, even if the session still holds data for them.
    const bool workspace = state.appMode.get() == AppViewMode::repositoryWorkspace;
    const std::optional<RepositoryStatusSnapshot> &status = state.session().status.get();
    // The tests run from left to right and stop at the first that fails, so the snapshot is not
    // read when it is missing. Together they give operationEntries() the operation it requires.
    if (workspace && status && status->operation)
        commands = operationEntries(*status, make) + commands;
    if (workspace)
        commands += branchEntries(state, make);
    // Added whatever the view, since opening a repository makes sense from the home screen as well
    // as from the workspace.
    commands += repositoryEntries(state, make);
    return commands;
}

} // namespace CommandRegistry

} // namespace brindlemoor
