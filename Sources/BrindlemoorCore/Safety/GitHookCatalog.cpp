/*
 * Holds the fixed table of git hooks and the labels of their lifecycle groups. Each table row
 * passes through the entry constructor, which adds the starter script, and the name index is then
 * built from the finished table. The lists and the index are function-local statics, so each is
 * created on its first call and later calls return a reference to the same object.
 */
#include "Safety/GitHookCatalog.h"

#include "Text/RawValues.h"

namespace brindlemoor {

// The label is also what gitHookLifecycleFromRawValue matches against, so the labels must stay
// distinct, and after a rewording the old text no longer finds its group.
QString rawValue(GitHookLifecycle lifecycle)
{
    // There is no default case, so a compiler that checks enum switches can point out a new group
    // that lacks a label.
    switch (lifecycle) {
    case GitHookLifecycle::commit:
        return QStringLiteral("Commit");
    case GitHookLifecycle::push:
        return QStringLiteral("Push");
    case GitHookLifecycle::checkoutMerge:
        return QStringLiteral("Checkout & Merge");
    case GitHookLifecycle::rebase:
        return QStringLiteral("Rebase");
    case GitHookLifecycle::patch:
        return QStringLiteral("Patch & Email");
    case GitHookLifecycle::system:
        return QStringLiteral("System & Server");
    case GitHookLifecycle::other:
        return QStringLiteral("Custom");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it gets an empty
    // label.
    return {};
}

// A group left out of this list can still be labelled by rawValue, but its label could not be
// turned back into the group, because the reverse lookup searches this list.
const QList<GitHookLifecycle> &allGitHookLifecycles()
{
    static const QList<GitHookLifecycle> all{GitHookLifecycle::commit,        GitHookLifecycle::push,
                                             GitHookLifecycle::checkoutMerge, GitHookLifecycle::rebase,
                                             GitHookLifecycle::patch,         GitHookLifecycle::system,
                                             GitHookLifecycle::other};
    return all;
}

// Case matters and enumerator names do not count: "Checkout & Merge" gives checkoutMerge, while
// "checkoutMerge" gives nothing.
std::optional<GitHookLifecycle> gitHookLifecycleFromRawValue(const QString &raw)
{
    return caseWithRawValue(allGitHookLifecycles(), raw);
}

// The name and summary parameters are moved into the members here, so the body has to read the
// members; the parameters no longer hold the text.
GitHookCatalogEntry::GitHookCatalogEntry(QString hookName, GitHookLifecycle group, QString oneLine,
                                         std::optional<QString> script)
    : name(std::move(hookName)), lifecycle(group), summary(std::move(oneLine))
{
    // For "update" this gives the bash line, "set -euo pipefail", a blank line, "# Git update
    // hook" and "# " with the summary. Nothing in it runs a command that can fail, so the
    // untouched script exits 0. The summary must stay on one line, since text after a line break
    // would no longer be a comment but script code.
    defaultTemplate = script ? *script
                             : QStringLiteral("#!/usr/bin/env bash\nset -euo pipefail\n\n# Git ") + name +
                                   QStringLiteral(" hook\n# ") + summary + QLatin1Char('\n');
}

namespace GitHookCatalog {

// The rows are grouped by lifecycle in the order of allGitHookLifecycles. No row uses the "other"
// group, which is left for hooks that are not in the table.
const QList<GitHookCatalogEntry> &standardHooks()
{
    using L = GitHookLifecycle;
    // No row passes a script of its own, so all of them get the generated template. A new row
    // needs a name not yet used, because byName keeps one entry per name.
    static const QList<GitHookCatalogEntry> hooks{
        {QStringLiteral("pre-commit"), L::commit,
         QStringLiteral("Runs before a commit is created — commonly used for linting, formatting, and quick checks.")},
        {QStringLiteral("prepare-commit-msg"), L::commit,
         QStringLiteral("Runs after the default commit message is prepared and before the editor opens.")},
        {QStringLiteral("commit-msg"), L::commit,
         QStringLiteral("Validates or normalizes the commit message before the commit is finalized.")},
        {QStringLiteral("post-commit"), L::commit,
         QStringLiteral("Runs immediately after a commit is created (notification or indexing only; cannot abort).")},
        {QStringLiteral("pre-merge-commit"), L::commit,
         QStringLiteral("Runs after a merge succeeds cleanly and before the merge commit is created.")},
        {QStringLiteral("pre-push"), L::push,
         QStringLiteral("Runs during `git push` before refs are sent to the remote — ideal for running tests or "
                        "branch guards.")},
        {QStringLiteral("post-checkout"), L::checkoutMerge,
         QStringLiteral("Runs after switching branches or checking out files — useful for syncing dependencies or "
                        "build state.")},
        {QStringLiteral("post-merge"), L::checkoutMerge,
         QStringLiteral("Runs after a merge completes (including `git pull`).")},
        {QStringLiteral("pre-rebase"), L::rebase,
         QStringLiteral("Runs before `git rebase` starts — can block rebasing protected or already-published "
                        "branches.")},
        {QStringLiteral("post-rewrite"), L::rebase,
         QStringLiteral("Runs after commands that rewrite commits (`git commit --amend`, `git rebase`).")},
        {QStringLiteral("applypatch-msg"), L::patch,
         QStringLiteral("Validates or edits the commit message when applying patches via `git am`.")},
        {QStringLiteral("pre-applypatch"), L::patch,
         QStringLiteral("Runs after a patch is applied by `git am` and before committing it.")},
        {QStringLiteral("post-applypatch"), L::patch,
         QStringLiteral("Runs after a patch has been applied and committed by `git am`.")},
        {QStringLiteral("sendemail-validate"), L::patch,
         QStringLiteral("Validates patch emails before `git send-email` transmits them.")},
        {QStringLiteral("post-index-change"), L::system, QStringLiteral("Runs whenever the Git index file is written.")},
        {QStringLiteral("reference-transaction"), L::system,
         QStringLiteral("Runs whenever Git prepares, commits, or aborts a reference transaction.")},
        {QStringLiteral("fsmonitor-watchman"), L::system,
         QStringLiteral("Integrates an external filesystem watcher with `core.fsmonitor`.")},
        {QStringLiteral("pre-auto-gc"), L::system,
         QStringLiteral("Runs before automatic `git gc --auto` garbage collection.")},
        {QStringLiteral("pre-receive"), L::system,
         QStringLiteral("Server-side hook invoked before pushed refs are updated.")},
        {QStringLiteral("update"), L::system,
         QStringLiteral("Server-side hook invoked once per ref being updated on push.")},
        {QStringLiteral("proc-receive"), L::system,
         QStringLiteral("Server-side hook for custom handling of incoming push ref updates.")},
        {QStringLiteral("post-receive"), L::system,
         QStringLiteral("Server-side hook invoked after all pushed refs have been updated.")},
        {QStringLiteral("post-update"), L::system,
         QStringLiteral("Server-side hook invoked after refs are updated on push.")},
        {QStringLiteral("push-to-checkout"), L::system,
         QStringLiteral("Overrides default behavior when pushing to a checked-out branch.")},
    };
    return hooks;
}

// The index holds copies of the entries and has no defined order; code that shows the hooks in
// sequence should walk standardHooks instead.
const QHash<QString, GitHookCatalogEntry> &byName()
{
    // The lambda fills a local hash and hands it over complete, so the shared index can be const
    // and no caller sees it half built, even when two threads make the first call together.
    static const QHash<QString, GitHookCatalogEntry> index = [] {
        QHash<QString, GitHookCatalogEntry> built;
        for (const GitHookCatalogEntry &entry : standardHooks())
            built.insert(entry.name, entry);
        return built;
    }();
    return index;
}

// These ten names are exactly the table's commit, push, checkout and rebase hooks; the patch and
// system groups are left out. The list is written by hand, so a renamed table row must be renamed
// here too, or looking it up in byName finds nothing.
const QStringList &commonClientHookNames()
{
    // The order is its own and differs from the table: commit-msg comes before prepare-commit-msg,
    // and pre-merge-commit stands last.
    static const QStringList names{
        QStringLiteral("pre-commit"),   QStringLiteral("commit-msg"),    QStringLiteral("prepare-commit-msg"),
        QStringLiteral("post-commit"),  QStringLiteral("pre-push"),      QStringLiteral("post-checkout"),
        QStringLiteral("post-merge"),   QStringLiteral("pre-rebase"),    QStringLiteral("post-rewrite"),
        QStringLiteral("pre-merge-commit"),
    };
    return names;
}

} // namespace GitHookCatalog

} // namespace brindlemoor
