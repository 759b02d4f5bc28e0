// The hook list's rows for an inventory and a filter, the folder shown in the header, the hook a new
// one starts as, and the script view's text, caret and wrapping.

#include "Workspaces/HookList.h"
#include "Workspaces/HookScriptTextView.h"
#include "Workspaces/HooksWorkspaceView.h"

#include "Safety/GitHookCatalog.h"

#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Makes an entry in memory; the path is only the name put after a fixed folder. Without a summary,
// a filter has just the name and the group title to match.
GitHookEntry hook(const QString &name, GitHookKind kind, GitHookLifecycle lifecycle, const QString &summary = {})
{
    GitHookEntry entry;
    entry.name = name;
    entry.path = QStringLiteral("/repo/.git/hooks/") + name;
    entry.kind = kind;
    entry.lifecycle = lifecycle;
    entry.summary = summary;
    return entry;
}

// Holds two active hooks and one each of the other kinds. The active ones are not next to each
// other, so the rows come out right only if entries are gathered by kind and not by runs. The
// names reference-transaction and post-checkout contain neither push nor merge, which lets the
// filter cases reach them through their lifecycle's title alone.
GitHooksSnapshot inventory()
{
    GitHooksSnapshot snapshot;
    snapshot.activeHooksDir = QStringLiteral("/repo/.git/hooks");
    snapshot.entries = {
        hook(QStringLiteral("pre-commit"), GitHookKind::active(), GitHookLifecycle::commit, QStringLiteral("Runs first")),
        hook(QStringLiteral("reference-transaction"), GitHookKind::inactive(), GitHookLifecycle::push),
        hook(QStringLiteral("post-checkout"), GitHookKind::active(), GitHookLifecycle::checkoutMerge),
        hook(QStringLiteral(".pre-commit-config.yaml"), GitHookKind::frameworkConfig(QStringLiteral("pre-commit")),
             GitHookLifecycle::other),
        hook(QStringLiteral("pre-rebase.sample"), GitHookKind::sample(), GitHookLifecycle::rebase),
    };
    return snapshot;
}

// One line per row: "# title count" for a header, the hook's name, "! title | subtitle" for the empty
// state, "> title count open" for the sample group.
QStringList describe(const QList<HookListRow> &rows)
{
    // Flattens the rows to text so that a whole list is compared at once, order and counts
    // included, and a failure prints readable lines.
    QStringList lines;
    for (const HookListRow &row : rows) {
        switch (row.kind) {
        case HookListRow::Kind::sectionHeader:
            lines.append(QStringLiteral("# %1 %2").arg(row.title).arg(row.count));
            break;
        case HookListRow::Kind::hook:
            // The hook is read for this kind alone; the other kinds are described by their title,
            // count or subtitle.
            lines.append(row.hook->name);
            break;
        case HookListRow::Kind::emptyState:
            lines.append(QStringLiteral("! %1 | %2").arg(row.title, row.subtitle));
            break;
        case HookListRow::Kind::sampleGroup:
            // An opened group with one sample reads "> Sample Templates 1 open"; the samples
            // themselves follow as ordinary hook rows.
            lines.append(QStringLiteral("> %1 %2 %3").arg(row.title).arg(row.count).arg(row.expanded ? "open" : "shut"));
            break;
        }
    }
    return lines;
}

TEST(HookList, RowsForFiltersAndTheSampleGroup)
{
    // Goes with the empty state only while no filter is typed; the "No matching hooks" rows have
    // an empty subtitle.
    const QString emptyHint = QStringLiteral("Create a hook or activate one of the sample templates below.");
    struct Case {
        const char *name;
        std::optional<GitHooksSnapshot> snapshot;
        QString filter;
        bool showSamples;
        QStringList rows;
    };
    // A folder that was read and holds no hooks, as against the missing inventory of the first
    // case.
    GitHooksSnapshot none;
    none.activeHooksDir = QStringLiteral("/repo/.git/hooks");
    // Header counts are of the matching hooks: MERGE, matched without regard to case, leaves
    // "Active Hooks 1" of the two. Samples do not count as hooks found, so rebase, which matches
    // just the sample, gives the empty state and then the opened group. Spaces match like no
    // filter, keeping all five entries, but still count as typed: they open the samples although
    // showSamples is false, and over no hooks they give "No matching hooks" instead of the hint to
    // create one.
    const QList<Case> cases = {
        {"no inventory", std::nullopt, {}, false, {QStringLiteral("! No active Git hooks | ") + emptyHint}},
        {"all sections, samples shut", inventory(), {}, false,
         {QStringLiteral("# Active Hooks 2"), QStringLiteral("pre-commit"), QStringLiteral("post-checkout"),
          QStringLiteral("# Inactive (Not Executable) 1"), QStringLiteral("reference-transaction"),
          QStringLiteral("# Hook Managers & Configs 1"), QStringLiteral(".pre-commit-config.yaml"),
          QStringLiteral("> Sample Templates 1 shut")}},
        {"samples opened", inventory(), {}, true,
         {QStringLiteral("# Active Hooks 2"), QStringLiteral("pre-commit"), QStringLiteral("post-checkout"),
          QStringLiteral("# Inactive (Not Executable) 1"), QStringLiteral("reference-transaction"),
          QStringLiteral("# Hook Managers & Configs 1"), QStringLiteral(".pre-commit-config.yaml"),
          QStringLiteral("> Sample Templates 1 open"), QStringLiteral("pre-rebase.sample")}},
        // The group title matches where name and summary give no score.
        {"group title push", inventory(), QStringLiteral("push"), false,
         {QStringLiteral("# Inactive (Not Executable) 1"), QStringLiteral("reference-transaction")}},
        {"group title merge", inventory(), QStringLiteral("MERGE"), false,
         {QStringLiteral("# Active Hooks 1"), QStringLiteral("post-checkout")}},
        {"a typed filter opens the samples", inventory(), QStringLiteral("rebase"), false,
         {QStringLiteral("! No matching hooks | "), QStringLiteral("> Sample Templates 1 open"),
          QStringLiteral("pre-rebase.sample")}},
        {"spaces keep every entry and the samples open", inventory(), QStringLiteral("   "), false,
         {QStringLiteral("# Active Hooks 2"), QStringLiteral("pre-commit"), QStringLiteral("post-checkout"),
          QStringLiteral("# Inactive (Not Executable) 1"), QStringLiteral("reference-transaction"),
          QStringLiteral("# Hook Managers & Configs 1"), QStringLiteral(".pre-commit-config.yaml"),
          QStringLiteral("> Sample Templates 1 open"), QStringLiteral("pre-rebase.sample")}},
        {"spaces over no hooks", none, QStringLiteral("  "), false, {QStringLiteral("! No matching hooks | ")}},
        {"nothing matches", inventory(), QStringLiteral("zzzz"), false, {QStringLiteral("! No matching hooks | ")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(hookListRows(c.snapshot, c.filter, c.showSamples)), c.rows) << c.name;
}

TEST(HookList, FolderShownRelativeToTheWorktreeOrHome)
{
    // Taken from Qt so that the expected "~" paths hold for whichever account runs the tests.
    const QString home = QDir::homePath();
    struct Case {
        QString path;
        std::optional<QString> root;
        QString shown;
    };
    // The root is cleaned before it is compared, so a trailing slash or a "/./" makes no
    // difference. It must match whole folder names: /work/repo is a prefix of the text
    // /work/repository/hooks, yet that path is shown in full. A path outside the root is shortened
    // by the home folder if it lies there, with or without a root, and is otherwise left as it is.
    const QList<Case> cases = {
        {QStringLiteral("/work/repo/.git/hooks"), QStringLiteral("/work/repo/"), QStringLiteral(".git/hooks")},
        {QStringLiteral("/work/repo/.git/hooks"), QStringLiteral("/work/./repo"), QStringLiteral(".git/hooks")},
        {QStringLiteral("/work/repository/hooks"), QStringLiteral("/work/repo"), QStringLiteral("/work/repository/hooks")},
        {home + QStringLiteral("/shared-hooks"), QStringLiteral("/work/repo"), QStringLiteral("~/shared-hooks")},
        {home + QStringLiteral("/shared-hooks"), std::nullopt, QStringLiteral("~/shared-hooks")},
        {QStringLiteral("/etc/git/hooks"), QStringLiteral("/work/repo"), QStringLiteral("/etc/git/hooks")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hookDisplayPath(c.path, c.root), c.shown) << c.path.toStdString();
}

TEST(HookList, ANewHookStartsAsTheFirstCommonHookNotYetThere)
{
    GitHooksSnapshot snapshot;
    // No inventory and an empty one both give the first common name.
    EXPECT_EQ(HooksWorkspaceView::preselectedNewHookName(std::nullopt), QStringLiteral("pre-commit"));
    EXPECT_EQ(HooksWorkspaceView::preselectedNewHookName(snapshot), QStringLiteral("pre-commit"));
    snapshot.entries = {hook(QStringLiteral("pre-commit"), GitHookKind::active(), GitHookLifecycle::commit),
                        hook(QStringLiteral("commit-msg.sample"), GitHookKind::sample(), GitHookLifecycle::commit)};
    // A sample does not take the name it is based on.
    EXPECT_EQ(HooksWorkspaceView::preselectedNewHookName(snapshot), QStringLiteral("commit-msg"));
    // An inactive hook does take its name, unlike a sample, so the choice moves on to the third
    // common name.
    snapshot.entries.append(hook(QStringLiteral("commit-msg"), GitHookKind::inactive(), GitHookLifecycle::commit));
    EXPECT_EQ(HooksWorkspaceView::preselectedNewHookName(snapshot), QStringLiteral("prepare-commit-msg"));
    snapshot.entries.clear();
    for (const QString &name : GitHookCatalog::commonClientHookNames())
        snapshot.entries.append(hook(name, GitHookKind::active(), GitHookLifecycle::commit));
    // With every common name taken the choice falls back to the first one, so there is always a
    // name to start with.
    EXPECT_EQ(HooksWorkspaceView::preselectedNewHookName(snapshot), QStringLiteral("pre-commit"));
}

TEST(HookScriptTextView, TextFromOutsideKeepsTheCaretWhereItFitsAndReadOnlyNeverReports)
{
    // True makes the view editable; the preview further down passes false and is read-only.
    HookScriptTextView editor(true);
    QSignalSpy edits(&editor, &HookScriptTextView::scriptEdited);
    editor.resize(300, 200);
    editor.show();
    editor.setScript(QStringLiteral("#!/bin/sh\necho one\n"));
    // scriptEdited reports what the user types, so loading a script from outside must not raise
    // it.
    EXPECT_EQ(edits.count(), 0);
    QTextCursor cursor = editor.textCursor();
    // Position 4 lies between "#!/b" and "in/sh", so the typed text lands inside a word and a
    // caret that jumped to the start or end would show.
    cursor.setPosition(4);
    editor.setTextCursor(cursor);
    // Typed quotes and dashes stay as typed.
    QTest::keyClicks(&editor, QStringLiteral("\"a\"--"));
    // One report for each of the five keys, and the last carries the whole script and not just the
    // change.
    ASSERT_EQ(edits.count(), 5);
    EXPECT_EQ(edits.last().first().toString(), QStringLiteral("#!/b\"a\"--in/sh\necho one\n"));
    // The same text again leaves the caret.
    editor.setScript(editor.toPlainText());
    // The caret was at 4 and five characters were typed, so it stands at 9.
    EXPECT_EQ(editor.textCursor().position(), 9);

    // A selection crossing the new end is cut there; a caret beyond it is dropped.
    cursor.setPosition(2);
    // Selects from 2 to 12. The next script has 6 characters, so the anchor still fits and stays
    // at 2 while the position is cut from 12 to 6.
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.setScript(QStringLiteral("#!/bin"));
    EXPECT_EQ(editor.textCursor().anchor(), 2);
    EXPECT_EQ(editor.textCursor().position(), 6);
    cursor = editor.textCursor();
    cursor.setPosition(5);
    editor.setTextCursor(cursor);
    editor.setScript(QStringLiteral("ab"));
    // The caret was at 5 and the text now has 2 characters. Only that it lies inside the text is
    // required, not where.
    EXPECT_LE(editor.textCursor().position(), 2);
    // Still the five typed keys: none of the three scripts set since then was reported.
    EXPECT_EQ(edits.count(), 5);

    HookScriptTextView preview(false);
    QSignalSpy previewEdits(&preview, &HookScriptTextView::scriptEdited);
    preview.resize(300, 200);
    preview.show();
    preview.setScript(QStringLiteral("echo ") + QString(400, QLatin1Char('x')));
    QTest::keyClicks(&preview, QStringLiteral("typed"));
    EXPECT_EQ(previewEdits.count(), 0);
    // The 5 characters of "echo " and 400 of x, with none of the typed keys added.
    EXPECT_EQ(preview.toPlainText().size(), 405);
    // A long line scrolls sideways instead of wrapping.
    EXPECT_EQ(preview.document()->lineCount(), 1);
    // The text is far wider than the 300 pixels of the view, so an unwrapped line leaves something
    // to scroll to; wrapping would leave the maximum at 0.
    EXPECT_GT(preview.horizontalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace brindlemoor
