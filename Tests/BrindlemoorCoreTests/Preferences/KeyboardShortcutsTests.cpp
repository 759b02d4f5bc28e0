/*
 * Pins the default keyboard shortcuts, their printed form, their equality and their JSON form. A
 * KeyCombo is a key string plus four modifier flags; in the brace initialisers here the first flag
 * prints as Ctrl, the second as Shift and the third as Alt. Defaults come from defaultCombo for
 * each ShortcutAction, and they serve as sample data for the display, equality and round-trip
 * tests. Decoding failures arrive as PreferencesCodingError, told apart by kind.
 */
#include "Preferences/KeyboardShortcuts.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Starts from JSON text so that a test can hold null or a number where a flag belongs. Text that
// does not parse becomes an empty object, so a typo in a literal shows up as a missing member, not
// as a parse error.
KeyCombo decodeCombo(const char *json)
{
    return KeyCombo::fromJson(QJsonDocument::fromJson(json).object());
}

TEST(KeyboardShortcutsTest, ActionsHaveDistinctDefaultsAndCaseNameRawValues)
{
    const QList<ShortcutAction> actions = allCases<ShortcutAction>();
    ASSERT_EQ(actions.size(), 38);
    EXPECT_EQ(actions.front(), ShortcutAction::commandPalette);
    EXPECT_EQ(actions.back(), ShortcutAction::toggleSidebar);

    // Equal combos collapse in the set, so 38 entries for 38 actions means that no two actions
    // share a default. Two actions left unbound with the same flags would collapse too and fail
    // the count.
    QSet<KeyCombo> defaults;
    for (const ShortcutAction action : actions) {
        EXPECT_EQ(fromRawValue<ShortcutAction>(rawValue(action)), action);
        defaults.insert(defaultCombo(action));
    }
    EXPECT_EQ(defaults.size(), 38);

    // The raw value of an action is its case name, matched by letter case: a capital F finds
    // nothing.
    EXPECT_EQ(rawValue(ShortcutAction::forcePushWithLease), QStringLiteral("forcePushWithLease"));
    EXPECT_EQ(fromRawValue<ShortcutAction>(u"ForcePushWithLease"), std::nullopt);
    EXPECT_EQ(title(ShortcutAction::newBranch), QStringLiteral("Create New Branch\u2026"));
    EXPECT_EQ(category(ShortcutAction::openInTerminal), ShortcutCategory::workspace);
    EXPECT_EQ(category(ShortcutAction::undoGit), ShortcutCategory::gitActions);
}

TEST(KeyboardShortcutsTest, CategoriesAreKeyedByTheirHeadings)
{
    // Categories differ from actions here: the raw value is the heading text, so rewording a
    // heading also changes the value it is looked up by.
    EXPECT_EQ(fromRawValue<ShortcutCategory>(u"Git Actions"), ShortcutCategory::gitActions);
    EXPECT_EQ(fromRawValue<ShortcutCategory>(u"gitActions"), std::nullopt);
    EXPECT_EQ(rawValue(ShortcutCategory::workspace), QStringLiteral("Workspace & Tools"));
    EXPECT_EQ(allCases<ShortcutCategory>(), (QList<ShortcutCategory>{ShortcutCategory::navigation,
                                                                     ShortcutCategory::gitActions,
                                                                     ShortcutCategory::workspace}));
}

TEST(KeyboardShortcutsTest, DisplayStrings)
{
    struct Case {
        KeyCombo combo;
        const char *expected;
    };
    // The rows print modifiers in the order Meta, Ctrl, Alt, Shift, which is not the order of the
    // flags. Without a key the combo is "Unbound" even with all four modifiers set. Control
    // characters print as names, and upper-casing may lengthen the key: one sharp s becomes "SS".
    const Case cases[] = {
        {defaultCombo(ShortcutAction::forcePushWithLease), "Unbound"},
        {defaultCombo(ShortcutAction::commit), "Ctrl+Return"},
        {defaultCombo(ShortcutAction::pull), "Ctrl+Shift+P"},
        {defaultCombo(ShortcutAction::pullRebase), "Ctrl+Alt+Shift+P"},
        {defaultCombo(ShortcutAction::openInTerminal), "Meta+Ctrl+T"},
        {defaultCombo(ShortcutAction::openSettings), "Ctrl+,"},
        {KeyCombo{QString(), true, true, true, true}, "Unbound"},
        {KeyCombo{QStringLiteral(" "), false, false, false, false}, "Space"},
        {KeyCombo{QStringLiteral("\n"), true, false, false, false}, "Ctrl+Return"},
        {KeyCombo{QStringLiteral("\t"), false, false, true, false}, "Alt+Tab"},
        {KeyCombo{QStringLiteral("\x1b"), false, false, false, false}, "Esc"},
        {KeyCombo{QStringLiteral("\x7f"), true, false, false, false}, "Ctrl+Backspace"},
        {KeyCombo{QStringLiteral("\u00df"), true, false, false, false}, "Ctrl+SS"},
        {KeyCombo{QStringLiteral("ab"), false, true, false, false}, "Shift+AB"},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.combo.displayString(), QString::fromUtf8(testCase.expected));
    }
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_TRUE((KeyCombo{QString(), true, false, false, false}.isEmpty()));
}

TEST(KeyboardShortcutsTest, MakeLowerCasesButDecodingKeepsTheStoredKey)
{
    const KeyCombo made = KeyCombo::make(QStringLiteral("K"), true, false, false, false);
    EXPECT_EQ(made.key, QStringLiteral("k"));
    EXPECT_EQ(made, defaultCombo(ShortcutAction::commandPalette));

    // A stored "K" stays "K", and equality heeds letter case, so it does not match the default,
    // whose key is "k". Only make() folds the case.
    const KeyCombo decoded =
        decodeCombo(R"({"key": "K", "command": true, "shift": false, "option": false, "control": false})");
    EXPECT_EQ(decoded.key, QStringLiteral("K"));
    EXPECT_NE(decoded, defaultCombo(ShortcutAction::commandPalette));
}

TEST(KeyboardShortcutsTest, EqualityFollowsCanonicalEquivalence)
{
    // The same accented letter, once as a single code point and once as "e" followed by a
    // combining accent.
    const KeyCombo composed{QStringLiteral("\u00e9"), true, false, false, false};
    const KeyCombo decomposed{QStringLiteral("e\u0301"), true, false, false, false};
    EXPECT_EQ(composed, decomposed);
    // Equal combos must hash alike, or a QSet such as the one in the defaults test could hold
    // both.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_NE(composed, (KeyCombo{QStringLiteral("\u00e9"), true, false, false, true}));
}

TEST(KeyboardShortcutsTest, JsonRoundTripsAndRequiresEveryMember)
{
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        const KeyCombo combo = defaultCombo(action);
        const QJsonObject json = combo.toJson();
        // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about
        // the order of writing.
        EXPECT_EQ(json.keys(), (QStringList{"command", "control", "key", "option", "shift"}));
        EXPECT_EQ(KeyCombo::fromJson(json), combo) << qPrintable(rawValue(action));
    }

    struct Broken {
        const char *json;
        PreferencesCodingError::Kind kind;
    };
    // Each row breaks one rule: an absent member, a number where a boolean belongs, and an
    // explicit null. Null has a kind of its own and is reported neither as absent nor as a wrong
    // type.
    const Broken broken[] = {
        {R"({"key": "k", "command": true, "shift": false, "option": false})", PreferencesCodingError::Kind::keyNotFound},
        {R"({"key": "k", "command": 1, "shift": false, "option": false, "control": false})",
         PreferencesCodingError::Kind::typeMismatch},
        {R"({"key": null, "command": true, "shift": false, "option": false, "control": false})",
         PreferencesCodingError::Kind::valueNotFound},
    };
    for (const Broken &testCase : broken) {
        SCOPED_TRACE(testCase.json);
        try {
            (void)decodeCombo(testCase.json);
            ADD_FAILURE() << "decoded";
        } catch (const PreferencesCodingError &error) {
            EXPECT_EQ(error.kind(), testCase.kind);
        }
    }
}

} // namespace
} // namespace brindlemoor
