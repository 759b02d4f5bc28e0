// The stash screen's menus and questions as tables: what a row's menu offers for one stash, for
// several and for ids that name none, the footer's bulk menu, the two drop questions with their
// Return and Escape answers, and the texts the multi-stash copies put on the clipboard.

#include "Commands/StashMenuItems.h"
#include "Stash/StashMenus.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The index picks the letter of the id, so stash(1, …) has forty times "b" and is called
// stash@{1}. Indexes from 0 to 25 keep to small letters, and the dates lie a minute apart.
StashInfo stash(int index, const QString &message)
{
    StashInfo info;
    info.index = index;
    info.oid = QString(40, QLatin1Char(char('a' + index)));
    info.refName = QStringLiteral("stash@{%1}").arg(index);
    info.message = message;
    info.date = QDateTime::fromSecsSinceEpoch(1700000000 + index * 60, Qt::UTC);
    return info;
}

// An entry without a command is a separator and is written as a dash. The expected lists can then
// check the grouping along with the titles.
QStringList titles(const QList<StashMenuEntry> &entries)
{
    QStringList shown;
    for (const StashMenuEntry &entry : entries)
        shown.append(!entry.command ? QStringLiteral("—") : entry.title);
    return shown;
}

TEST(StashMenus, ARowsMenuFitsWhatItsIdsName)
{
    const QList<StashInfo> stashes{stash(0, QStringLiteral("WIP on main: one")), stash(1, QStringLiteral("On main: two")),
                                   stash(2, QStringLiteral("three"))};
    // The detail belongs to stash 1. A menu may list its files only when it is opened for that
    // same stash, which the first two cases set against each other.
    StashDetail loaded;
    loaded.stash = stashes[1];
    loaded.files = {CommitFileStat{QStringLiteral("src/a.c"), std::nullopt, QStringLiteral("M"), 1, 0, false},
                    CommitFileStat{QStringLiteral("b.bin"), std::nullopt, QStringLiteral("A"), 0, 0, true}};
    const QStringList single{QStringLiteral("Apply stash@{1}"),
                             QStringLiteral("Pop stash@{1} (Apply & Drop)"),
                             QStringLiteral("Apply & Restore Index (--index)"),
                             QStringLiteral("Create Branch from Stash…")};
    // The menu for one stash is held in two parts because the entries for its files, when there
    // are any, stand between them.
    const QStringList singleTail{QStringLiteral("—"),
                                 QStringLiteral("Copy Stash Message"),
                                 QStringLiteral("Copy Reference (stash@{1})"),
                                 QStringLiteral("Copy Commit SHA"),
                                 QStringLiteral("Export as Patch…"),
                                 QStringLiteral("—"),
                                 QStringLiteral("Drop stash@{1}…")};
    const struct {
        const char *name;
        QSet<QString> ids;
        std::optional<StashDetail> detail;
        QStringList expected;
    } cases[] = {
        {"one stash, its detail loaded: its files", {stashes[1].oid}, loaded,
         single + QStringList{QStringLiteral("src/a.c"), QStringLiteral("b.bin")} + singleTail},
        {"one stash, another's detail: no files", {stashes[1].oid}, [&] {
             // The files are the same but the detail now names stash 0, as when the detail of a
             // former selection is still loaded.
             StashDetail other = loaded;
             other.stash = stashes[0];
             return std::optional(other);
         }(),
         single + singleTail},
        {"several, in list order",
         {stashes[2].oid, stashes[0].oid},
         std::nullopt,
         {QStringLiteral("Drop 2 Stashes…"), QStringLiteral("—"), QStringLiteral("Copy 2 Stash Messages"),
          QStringLiteral("Copy 2 Stash References"), QStringLiteral("—"), QStringLiteral("Select All Stashes"),
          QStringLiteral("Clear Selection")}},
        {"ids of no stash: the empty area's menu",
         {QStringLiteral("gone")},
         std::nullopt,
         {QStringLiteral("Save Current Changes to Stash"), QStringLiteral("—"), QStringLiteral("Select All Stashes"),
          QStringLiteral("Drop All Stashes…")}},
    };
    for (const auto &c : cases) {
        const QList<StashMenuEntry> entries = stashContextMenuEntries(c.ids, stashes, c.detail, true);
        EXPECT_EQ(titles(entries), c.expected) << c.name;
    }
    const QList<StashMenuEntry> several = stashContextMenuEntries({stashes[2].oid, stashes[0].oid}, stashes, {}, true);
    // The ids come in as a set, which has no order. The payload must therefore take its order from
    // the list of stashes: 0 before 2, though 2 was named first.
    EXPECT_EQ(several.first().payload.stashIds, (QStringList{stashes[0].oid, stashes[2].oid}));
    EXPECT_TRUE(several.first().destructive);
    const QList<StashMenuEntry> one = stashContextMenuEntries({stashes[1].oid}, stashes, loaded, true);
    // The entry is looked up by its title, so the check does not depend on how many file entries
    // come before it.
    const auto sha = std::find_if(one.cbegin(), one.cend(), [](const StashMenuEntry &entry) {
        return entry.title == QLatin1String("Copy Commit SHA");
    });
    // The iterator is dereferenced below, so the test has to stop here when the entry is not
    // there.
    ASSERT_NE(sha, one.cend());
    // The payload carries the full id to copy, while the sentence about it shows seven characters,
    // here "Copied commit SHA bbbbbbb".
    EXPECT_EQ(sha->payload.text, stashes[1].oid);
    EXPECT_EQ(sha->payload.third, QStringLiteral("Copied commit SHA ") + stashes[1].oid.left(7));
    EXPECT_EQ(sha->payload.second, QStringLiteral("ctx-oid"));

    // Without stashes the empty area offers saving alone, off on a clean tree.
    const QList<StashMenuEntry> empty = stashContextMenuEntries({}, {}, std::nullopt, false);
    EXPECT_EQ(titles(empty), QStringList{QStringLiteral("Save Current Changes to Stash")});
    EXPECT_FALSE(empty.first().enabled);
    EXPECT_EQ(titles(bulkMenuEntries(false)),
              (QStringList{QStringLiteral("Select All Stashes"), QStringLiteral("—"), QStringLiteral("Drop All Stashes…")}));
    EXPECT_EQ(titles(bulkMenuEntries(true)).at(1), QStringLiteral("Clear Selection"));
}

TEST(StashMenus, DropQuestionsSayWhatGoesAndWhatReturnDoes)
{
    // Seven is one more than the question lists by name, so six and seven stashes together test
    // both sides of that limit.
    QList<StashInfo> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(stash(i, QStringLiteral("On main: work %1").arg(i)));

    const Alert one = dropAlert({seven[0]});
    EXPECT_EQ(one.message, QStringLiteral("Drop stash 'stash@{0}'?"));
    // For a single stash the message is shown in full, with its "On main: " lead.
    EXPECT_EQ(one.informativeText, QStringLiteral("On main: work 0\n\nThe stash is removed from the stash stack. Undo "
                                                  "with Ctrl+Alt+Z restores it."));
    EXPECT_EQ(one.buttons, (QStringList{QStringLiteral("Drop Stash"), QStringLiteral("Cancel")}));

    // Six stashes are all listed, so there must be no line counting the rest. Each line drops the
    // "On main: " lead, and "On main: work 0" becomes "stash@{0}: work 0".
    const Alert six = dropAlert(seven.mid(0, 6));
    EXPECT_EQ(six.message, QStringLiteral("Drop 6 selected stashes?"));
    EXPECT_FALSE(six.informativeText.contains(QStringLiteral("more")));
    EXPECT_TRUE(six.informativeText.startsWith(QStringLiteral("• stash@{0}: work 0\n• stash@{1}: work 1\n")));
    const Alert all = dropAlert(seven);
    // With seven the list stops after stash@{5} and one line counts what is left out: 7 - 6 = 1.
    // The button still names all seven.
    EXPECT_TRUE(all.informativeText.contains(QStringLiteral("• stash@{5}: work 5\n• … and 1 more\n\nThe stashes")));
    EXPECT_FALSE(all.informativeText.contains(QStringLiteral("stash@{6}")));
    EXPECT_EQ(all.buttons.first(), QStringLiteral("Drop 7 Stashes"));

    // The undoable drop takes Return; the permanent one keeps the stashes on Return.
    for (const Alert &undoable : {one, six, all}) {
        // The two numbers are positions in the buttons list, where 0 is the drop and 1 is Cancel.
        EXPECT_EQ(undoable.style, Alert::Style::warning);
        EXPECT_EQ(undoable.defaultButton, 0);
        EXPECT_EQ(undoable.cancelButton, 1);
    }
    // A count of one checks the singular in both the question and the button.
    const struct {
        qsizetype count;
        QString message;
        QString button;
    } everything[] = {
        {1, QStringLiteral("Drop all 1 stash?"), QStringLiteral("Drop All 1 Stash")},
        {3, QStringLiteral("Drop all 3 stashes?"), QStringLiteral("Drop All 3 Stashes")},
    };
    for (const auto &c : everything) {
        const Alert alert = dropAllAlert(c.count);
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(alert.buttons, (QStringList{c.button, QStringLiteral("Cancel")}));
        EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("permanently removes")));
        EXPECT_EQ(alert.style, Alert::Style::critical);
        // Return and Escape both lead to button 1, Cancel, so neither key removes anything in the
        // permanent question.
        EXPECT_EQ(alert.defaultButton, 1);
        EXPECT_EQ(alert.cancelButton, 1);
    }

    // Messages go with their lead; references alone; no line feed after the last.
    EXPECT_EQ(stashMessagesText(seven.mid(0, 2)), QStringLiteral("stash@{0}: On main: work 0\nstash@{1}: On main: work 1"));
    EXPECT_EQ(stashReferencesText(seven.mid(0, 2)), QStringLiteral("stash@{0}\nstash@{1}"));
}

} // namespace
} // namespace brindlemoor
