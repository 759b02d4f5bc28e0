/*
 * Holds the table of bindable actions and gives key combinations their display text, equality,
 * hash and JSON form. Actions and categories are reached through the option templates, which
 * search the tables by enumerator or by raw text. Built-in combinations pass through make(), which
 * lower-cases the key, while decoded ones do not. Equality and hash both work on the composed form
 * of the key and have to change together, or hashed containers would miss equal combinations.
 */
#include "Preferences/KeyboardShortcuts.h"

#include "Preferences/PreferencesCoding.h"

#include <QHashFunctions>

namespace brindlemoor {

using preferencescoding::decodeRequiredMembers;
using preferencescoding::encodeMembers;

// The second column is what fromRawValue matches and the third is what title() returns. Rewording
// a heading in both therefore changes the raw value too, and the old text no longer decodes.
// allCases lists the categories in row order.
const std::array<OptionCase<ShortcutCategory>, 3> PreferenceOptionTraits<ShortcutCategory>::cases{{
    {ShortcutCategory::navigation, u"Navigation", u"Navigation"},
    {ShortcutCategory::gitActions, u"Git Actions", u"Git Actions"},
    {ShortcutCategory::workspace, u"Workspace & Tools", u"Workspace & Tools"},
}};

namespace {
using A = ShortcutAction;
constexpr auto inNavigation = ShortcutCategory::navigation;
constexpr auto inGit = ShortcutCategory::gitActions;
constexpr auto inWorkspace = ShortcutCategory::workspace;
} // namespace

// Columns after the category: key, then command, shift, option, control. No two defaults are equal.
const std::array<ShortcutActionCase, 38> PreferenceOptionTraits<ShortcutAction>::cases{{
    {A::commandPalette, u"commandPalette", u"Quick Actions / Command Palette", inNavigation, u"k", true, false, false, false},
    {A::repositoriesHome, u"repositoriesHome", u"Repositories Home", inNavigation, u"0", true, false, false, false},
    {A::sectionWorkingCopy, u"sectionWorkingCopy", u"Show Working Copy", inNavigation, u"1", true, false, false, false},
    {A::sectionHistory, u"sectionHistory", u"Show History", inNavigation, u"2", true, false, false, false},
    {A::sectionStashes, u"sectionStashes", u"Show Stashes", inNavigation, u"3", true, false, false, false},
    {A::sectionPullRequests, u"sectionPullRequests", u"Show Pull Requests", inNavigation, u"4", true, false, false, false},
    {A::sectionBranchesReview, u"sectionBranchesReview", u"Show Branches Review", inNavigation, u"5", true, false, false, false},
    {A::sectionWorktrees, u"sectionWorktrees", u"Show Worktrees", inNavigation, u"6", true, false, false, false},
    {A::sectionHooks, u"sectionHooks", u"Show Git Hooks", inNavigation, u"7", true, false, false, false},
    {A::sectionRepoSettings, u"sectionRepoSettings", u"Show Repository Settings", inNavigation, u"8", true, false, false, false},
    {A::sectionReflog, u"sectionReflog", u"Show Reflog", inNavigation, u"9", true, false, false, false},
    {A::navigateBack, u"navigateBack", u"Navigate Back", inNavigation, u"[", true, false, false, false},
    {A::navigateForward, u"navigateForward", u"Navigate Forward", inNavigation, u"]", true, false, false, false},
    {A::focusSearch, u"focusSearch", u"Focus Search Bar", inNavigation, u"f", true, false, false, false},
    {A::refresh, u"refresh", u"Refresh Repository", inGit, u"r", true, false, false, false},
    {A::fetchAll, u"fetchAll", u"Fetch All Remotes", inGit, u"f", true, true, false, false},
    {A::pull, u"pull", u"Pull Changes", inGit, u"p", true, true, false, false},
    {A::pullRebase, u"pullRebase", u"Pull (Rebase)", inGit, u"p", true, true, true, false},
    {A::push, u"push", u"Push Commits", inGit, u"p", true, false, false, false},
    {A::forcePushWithLease, u"forcePushWithLease", u"Force Push with Lease", inGit, u"", false, false, false, false},
    {A::newBranch, u"newBranch", u"Create New Branch\u2026", inGit, u"b", true, false, false, false},
    {A::switchBranch, u"switchBranch", u"Switch Branch\u2026", inGit, u"b", true, true, false, false},
    {A::mergeBranch, u"mergeBranch", u"Merge Branch\u2026", inGit, u"m", true, true, false, false},
    {A::rebaseBranch, u"rebaseBranch", u"Rebase Onto Branch\u2026", inGit, u"e", true, true, false, false},
    {A::stageAll, u"stageAll", u"Stage All Changes", inGit, u"a", true, true, false, false},
    {A::commit, u"commit", u"Commit Staged Changes", inGit, u"\r", true, false, false, false},
    {A::saveStash, u"saveStash", u"Save Stash\u2026", inGit, u"s", true, true, false, false},
    {A::popStash, u"popStash", u"Pop Latest Stash", inGit, u"s", true, true, true, false},
    {A::undoGit, u"undoGit", u"Undo Git Operation", inGit, u"z", true, false, true, false},
    {A::openSettings, u"openSettings", u"Open App Settings\u2026", inWorkspace, u",", true, false, false, false},
    {A::addLocalRepo, u"addLocalRepo", u"Add Local Repository\u2026", inWorkspace, u"o", true, false, false, false},
    {A::cloneRepo, u"cloneRepo", u"Clone Repository\u2026", inWorkspace, u"n", true, true, false, false},
    {A::createRepo, u"createRepo", u"Create New Repository\u2026", inWorkspace, u"n", true, false, true, false},
    {A::openInTerminal, u"openInTerminal", u"Open Repository in Terminal", inWorkspace, u"t", true, false, false, true},
    {A::toggleTranscript, u"toggleTranscript", u"Toggle Git Command Transcript", inWorkspace, u"l", true, true, false, false},
    {A::newWindow, u"newWindow", u"New Window", inWorkspace, u"n", true, false, false, false},
    {A::newTab, u"newTab", u"New Tab", inWorkspace, u"t", true, false, false, false},
    {A::toggleSidebar, u"toggleSidebar", u"Toggle Sidebar", inWorkspace, u"s", true, false, true, false},
}};

// Lower-casing matters because operator== is case-sensitive: without it "P" and "p" with the same
// modifiers would be two combinations. Shift is carried by its flag and not by the letter's case,
// so "P" with command and shift is stored as "p" and shown as "Ctrl+Shift+P".
KeyCombo KeyCombo::make(const QString &key, bool command, bool shift, bool option, bool control)
{
    return KeyCombo{key.toLower(), command, shift, option, control};
}

// Keys without a visible character are named first, since upper-casing leaves them unchanged and a
// menu text would then end in nothing readable.
QString prettyKey(const QString &key)
{
    // Both characters get the same name, yet operator== still treats them as different keys.
    if (key == QLatin1String("\r") || key == QLatin1String("\n"))
        return QStringLiteral("Return");
    if (key == QLatin1String("\t"))
        return QStringLiteral("Tab");
    if (key == QLatin1String(" "))
        return QStringLiteral("Space");
    // The ASCII escape character; 0x7f below is ASCII DEL, which is shown as Backspace.
    if (key == QLatin1String("\x1b"))
        return QStringLiteral("Esc");
    if (key == QLatin1String("\x7f"))
        return QStringLiteral("Backspace");
    // Each navigation key is a single UTF-16 unit, so longer texts cannot match. The size check
    // also keeps front() from being called on an empty key.
    if (key.size() == 1) {
        switch (key.front().unicode()) {
        case navigationKeys::up:
            return QStringLiteral("Up");
        case navigationKeys::down:
            return QStringLiteral("Down");
        case navigationKeys::left:
            return QStringLiteral("Left");
        case navigationKeys::right:
            return QStringLiteral("Right");
        case navigationKeys::home:
            return QStringLiteral("Home");
        case navigationKeys::end:
            return QStringLiteral("End");
        case navigationKeys::pageUp:
            return QStringLiteral("PgUp");
        case navigationKeys::pageDown:
            return QStringLiteral("PgDown");
        default:
            break;
        }
    }
    // Ordinary characters end here: "k" becomes "K", "[" stays as it is, and an empty key stays
    // empty.
    return key.toUpper();
}

// An empty key returns before the modifiers are looked at, so a combination with flags set but no
// key reads "Unbound" and not "Ctrl+". The default of pullRebase, "p" with command, shift and
// option, reads "Ctrl+Alt+Shift+P".
QString KeyCombo::displayString() const
{
    if (key.isEmpty())
        return QStringLiteral("Unbound");
    // Qt's own order for these modifiers, so the text matches what menus show.
    QString text;
    // The field names do not match the words shown: control gives "Meta" and command gives "Ctrl".
    // The default of openInTerminal, "t" with both, reads "Meta+Ctrl+T".
    if (control)
        text += QStringLiteral("Meta+");
    if (command)
        text += QStringLiteral("Ctrl+");
    if (option)
        text += QStringLiteral("Alt+");
    if (shift)
        text += QStringLiteral("Shift+");
    return text + prettyKey(key);
}

namespace {

// Shared by toJson and fromJson, so both use the same member names. They are part of the stored
// format: a renamed member no longer matches records already written.
constexpr JSONFields comboFields{jsonField("key", &KeyCombo::key), jsonField("command", &KeyCombo::command),
                                 jsonField("shift", &KeyCombo::shift), jsonField("option", &KeyCombo::option),
                                 jsonField("control", &KeyCombo::control)};

} // namespace

QJsonObject KeyCombo::toJson() const
{
    return encodeMembers(*this, comboFields);
}

// Does not go through make(), so a stored "P" keeps its case and differs from the "p" of a
// built-in combination.
KeyCombo KeyCombo::fromJson(const QJsonObject &object)
{
    return decodeRequiredMembers(object, comboFields);
}

// Compares the flags first, then the exact text, and normalises only when the texts differ, as
// that is the costly step. The single character U+00E9 equals "e" followed by U+0301, but "P" does
// not equal "p". Two unbound combinations with different flags are unequal too, so use isEmpty()
// to test for unbound.
bool operator==(const KeyCombo &lhs, const KeyCombo &rhs)
{
    if (lhs.command != rhs.command || lhs.shift != rhs.shift || lhs.option != rhs.option || lhs.control != rhs.control)
        return false;
    return lhs.key == rhs.key
        || lhs.key.normalized(QString::NormalizationForm_C) == rhs.key.normalized(QString::NormalizationForm_C);
}

// Equal combinations must hash alike. Hashing the key as stored would give the composed and
// decomposed forms of one accented letter different hashes, although operator== calls them equal.
size_t qHash(const KeyCombo &combo, size_t seed) noexcept
{
    return qHashMulti(seed, combo.key.normalized(QString::NormalizationForm_C), combo.command, combo.shift,
                      combo.option, combo.control);
}

// An enumerator added without a table row would get the first row from optionCase, and so the
// category and default keys of commandPalette.
ShortcutCategory category(ShortcutAction action)
{
    return detail::optionCase(action).category;
}

// Gives the built-in combination only and consults no user settings. The empty key of
// forcePushWithLease makes it unbound by default, while the "\r" of commit passes through make()
// unchanged and reads "Ctrl+Return".
KeyCombo defaultCombo(ShortcutAction action)
{
    const ShortcutActionCase &entry = detail::optionCase(action);
    return KeyCombo::make(QString::fromUtf16(entry.defaultKey), entry.command, entry.shift, entry.option,
                          entry.control);
}

} // namespace brindlemoor
