/*
 * Checks the preferences record itself: its defaults, decoding from JSON, migration of old values,
 * shortcut bindings, conversion of ref names and encoding. Decoding starts from the defaults and
 * puts the stored members over them, so most tests build the expected record the same way, from
 * makeDefault() plus the differences. A missing or null member takes its default, but one of the
 * wrong type throws and fails the whole record. Several counts are written out as numbers and have
 * to follow when members or shortcut actions are added.
 */
#include "Preferences/AppPreferences.h"

#include "Git/GitRunner.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// A missing file is recorded as a failure that names it, and the test goes on with empty bytes.
QByteArray fixture(const char *name)
{
    QFile file(test::fixturesPath() + QStringLiteral("/Preferences/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

AppPreferences decodeFixture(const char *name)
{
    return AppPreferences::fromJsonData(fixture(name));
}

// The first flag is command and the second is shift, as the ⌘⇧8 combo in a later test shows.
KeyCombo commandOnly(const char *key)
{
    return KeyCombo{QString::fromLatin1(key), true, false, false, false};
}

TEST(AppPreferencesTest, DefaultsResolveTheMachinePaths)
{
    const AppPreferences defaults = AppPreferences::makeDefault();
    EXPECT_EQ(defaults.defaultCloneDirectory, QDir::homePath());
    EXPECT_EQ(defaults.gitBinaryPath, GitRunner::resolveDefaultGitURL());
    EXPECT_EQ(defaults.diffFontName, QStringLiteral("Monospace"));
    EXPECT_EQ(defaults.selectedThemeId, QStringLiteral("default"));
    // One entry for each default binding. The 39 in later tests is this number plus one entry with
    // an unknown name, so they change together.
    EXPECT_EQ(defaults.keybindings.size(), 38);
    EXPECT_EQ(defaults.commitTemplates, QList<CommitTemplate>{CommitTemplate::starterTemplate()});
    EXPECT_EQ(defaults.aiPromptPresets, AIPromptPreset::builtInPresets());
    EXPECT_TRUE(defaults.indexerIgnorePaths.contains(QStringLiteral("~/.cache")));
    // Nothing in the defaults may differ from call to call, such as a newly made id, because the
    // other tests compare with a fresh makeDefault().
    EXPECT_EQ(defaults, AppPreferences::makeDefault());
}

TEST(AppPreferencesTest, EmptyObjectAndNullMembersTakeTheDefaults)
{
    EXPECT_EQ(decodeFixture("empty-object.json"), AppPreferences::makeDefault());

    AppPreferences expected = AppPreferences::makeDefault();
    // The one member of the fixture whose value differs from the defaults. The null members count
    // as missing.
    expected.diffFontName = QStringLiteral("DejaVu Sans Mono");
    EXPECT_EQ(decodeFixture("null-members.json"), expected);
}

TEST(AppPreferencesTest, MissingMemberKeepsItsDefaultAndTheRestAsStored)
{
    const AppPreferences decoded = decodeFixture("before-indexer-paths.json");
    // Lists what the fixture stores. Members not named here, such as indexerIgnorePaths, are
    // absent from it or equal to the default.
    AppPreferences expected = AppPreferences::makeDefault();
    expected.defaultCloneDirectory = QStringLiteral("/srv/clones");
    expected.terminalApplication = QStringLiteral("Kitty");
    expected.autoFetchInterval = AutoFetchInterval::fiveMinutes;
    expected.warnWhenDiscardingChanges = false;
    expected.historyCommitLimit = HistoryCommitLimit::thousand;
    expected.commitDateFormat = CommitDateFormatOption::isoDate;
    expected.mergeCommitDiffMode = MergeCommitDiffMode::combined;
    expected.tabWidth = -2; // nothing is clamped
    expected.largeDiffWarningKB = 0;
    expected.selectedThemeId = QStringLiteral("Default-Dark"); // only the exact "default-dark" migrates
    expected.diffFontSize = 15.0;
    expected.bodyWrapMode = BodyWrapMode::none;
    expected.sshAgent = SSHAgentOption::secretive;
    expected.aiAgentProvider = AIAgentProvider::geminiCLI;
    expected.userProfiles = {{QUuid::fromString(QStringLiteral("6f1c1d0e-8a55-4b1e-9f0a-2c3d4e5f6a7b")),
                              QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"), QString()}};
    // A stored empty list stays empty: the starter template comes back only when the member is
    // missing or null.
    expected.commitTemplates = {};
    expected.customEnvironmentVariables = {{QUuid::fromString(QStringLiteral("0b9a6f6e-3c1d-4e2f-8a7b-1c2d3e4f5a6b")),
                                            QStringLiteral("GIT_TRACE"), QStringLiteral("1")}};
    expected.updateCheckInterval = UpdateCheckInterval::weekly;
    expected.autoIndexGitRepositories = false;
    EXPECT_EQ(decoded, expected);
}

TEST(AppPreferencesTest, AnyUndecodableMemberFailsTheWholeRecord)
{
    struct Case {
        const char *json;
        const char *path;
    };
    // The path names the first member that failed, with dots between names and an index in
    // brackets: "indexerIgnorePaths[1]" is the 3 after a valid "~/go". Types are strict, so 1 is
    // no boolean and 4.5 no integer, and a number outside the known limits, such as 200, fails as
    // well. Null takes the default only as a direct member of the record, not inside keybindings
    // or a list. When the top level is no object or the JSON is cut off, the path is empty.
    const Case cases[] = {
        {R"({"tabWidth": "4"})", "tabWidth"},
        {R"({"tabWidth": 4.5})", "tabWidth"},
        {R"({"diffFontSize": "12"})", "diffFontSize"},
        {R"({"warnWhenDiscardingChanges": 1})", "warnWhenDiscardingChanges"},
        {R"({"appearanceMode": "Dark"})", "appearanceMode"},
        {R"({"historyCommitLimit": 200})", "historyCommitLimit"},
        {R"({"historyCommitLimit": "500"})", "historyCommitLimit"},
        {R"({"indexerIgnorePaths": ["~/go", 3]})", "indexerIgnorePaths[1]"},
        {R"({"indexerIgnorePaths": "~/go"})", "indexerIgnorePaths"},
        {R"({"keybindings": {"push": {"key": "p", "command": true}}})", "keybindings.push.shift"},
        {R"({"keybindings": {"push": null}})", "keybindings.push"},
        {R"({"keybindings": []})", "keybindings"},
        {R"({"commitTemplates": [{"id": "6f1c1d0e-8a55-4b1e-9f0a-2c3d4e5f6a7b", "name": "x", "content": "y"}]})",
         "commitTemplates[0].isDefault"},
        {R"({"userProfiles": [null]})", "userProfiles[0]"},
        {R"({"aiPromptPresets": [{"id": "nope", "name": "x", "prompt": "y", "isDefault": false}]})",
         "aiPromptPresets[0].id"},
        {R"([])", ""},
        {R"({"tabWidth": 4,)", ""},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.json);
        try {
            (void)AppPreferences::fromJsonData(QByteArray(testCase.json));
            // Reached only when the decoding did not throw.
            ADD_FAILURE() << "decoded";
        } catch (const PreferencesCodingError &error) {
            EXPECT_EQ(error.codingPath(), QString::fromLatin1(testCase.path)) << error.what();
        }
    }
}

TEST(AppPreferencesTest, ThemeIdMigration)
{
    // The old id is replaced while decoding; other ids are kept as stored.
    EXPECT_EQ(AppPreferences::fromJsonData(R"({"selectedThemeId": "default-dark"})").selectedThemeId,
              QStringLiteral("default"));
    EXPECT_EQ(AppPreferences::fromJsonData(R"({"selectedThemeId": "monokai"})").selectedThemeId,
              QStringLiteral("monokai"));
    AppPreferences preferences = AppPreferences::makeDefault();
    preferences.selectedThemeId = QStringLiteral("twilight");
    // An id other than "default" is returned as chosen. "default" is only a placeholder that is
    // resolved here, with false as the argument, to "default-light".
    EXPECT_EQ(preferences.activeDiffTheme(false).id, QStringLiteral("twilight"));
    preferences.selectedThemeId = QStringLiteral("default");
    EXPECT_EQ(preferences.activeDiffTheme(false).id, QStringLiteral("default-light"));
}

TEST(AppPreferencesTest, LegacyShortcutsMigrate)
{
    const AppPreferences decoded = decodeFixture("legacy-shortcuts.json");
    // The old pair of combos for these two sections is moved to ⌘7 and ⌘8.
    EXPECT_EQ(decoded.combo(ShortcutAction::sectionHooks), commandOnly("7"));
    EXPECT_EQ(decoded.combo(ShortcutAction::sectionRepoSettings), commandOnly("8"));
    EXPECT_EQ(decoded.combo(ShortcutAction::createRepo), defaultCombo(ShortcutAction::createRepo));
    EXPECT_EQ(decoded.combo(ShortcutAction::saveStash), defaultCombo(ShortcutAction::saveStash));
    // The retired defaults no longer hold the window actions' combos, so these get theirs.
    EXPECT_EQ(decoded.combo(ShortcutAction::newWindow), defaultCombo(ShortcutAction::newWindow));
    EXPECT_EQ(decoded.combo(ShortcutAction::newTab), defaultCombo(ShortcutAction::newTab));
    EXPECT_EQ(decoded.combo(ShortcutAction::toggleSidebar), defaultCombo(ShortcutAction::toggleSidebar));
    // The key keeps the case in which it was stored.
    EXPECT_EQ(decoded.combo(ShortcutAction::push).key, QStringLiteral("P"));
    EXPECT_EQ(decoded.combo(ShortcutAction::refresh), defaultCombo(ShortcutAction::refresh));
    // An action name that is not known is kept and not dropped, so its binding is still there for
    // a program that knows it.
    EXPECT_EQ(decoded.keybindings.value(QStringLiteral("retiredAction")),
              (KeyCombo{QStringLiteral("q"), true, true, false, false}));
    // The 38 known actions and "retiredAction".
    EXPECT_EQ(decoded.keybindings.size(), 39);
}

// An action with no stored entry gets its default combo only if no other action holds it already.
// Otherwise it gets an empty KeyCombo, which means unbound. Stored entries are not changed to
// solve a collision.
TEST(AppPreferencesTest, WindowShortcutsYieldToStoredCollisions)
{
    const AppPreferences decoded = decodeFixture("colliding-window-shortcuts.json");
    // ⌘⇧8 is not the legacy pair: both stay as stored.
    EXPECT_EQ(decoded.combo(ShortcutAction::sectionHooks), (KeyCombo{QStringLiteral("8"), true, true, false, false}));
    EXPECT_EQ(decoded.combo(ShortcutAction::sectionRepoSettings), commandOnly("7"));
    // refresh holds ⌘T, so the unsaved newTab stays unbound.
    EXPECT_EQ(decoded.combo(ShortcutAction::newTab), KeyCombo{});
    // A stored newWindow keeps its combo even though it collides; then toggleSidebar's default is taken.
    EXPECT_EQ(decoded.combo(ShortcutAction::newWindow), (KeyCombo{QStringLiteral("s"), true, false, true, false}));
    EXPECT_EQ(decoded.combo(ShortcutAction::toggleSidebar), KeyCombo{});
}

TEST(AppPreferencesTest, KeybindingOperations)
{
    AppPreferences preferences = AppPreferences::makeDefault();
    // combo() falls back to the default when the entry is missing from the map.
    preferences.keybindings.remove(rawValue(ShortcutAction::push));
    EXPECT_EQ(preferences.combo(ShortcutAction::push), defaultCombo(ShortcutAction::push));

    // An empty combo is stored as an entry of its own. That keeps "unbound by the user" apart from
    // "never set", which would give the default again.
    preferences.setCombo(KeyCombo{}, ShortcutAction::refresh);
    EXPECT_TRUE(preferences.keybindings.contains(QStringLiteral("refresh")));
    EXPECT_TRUE(preferences.combo(ShortcutAction::refresh).isEmpty());
    preferences.resetKeybinding(ShortcutAction::refresh);
    EXPECT_EQ(preferences.combo(ShortcutAction::refresh), defaultCombo(ShortcutAction::refresh));

    preferences.setCombo(commandOnly("y"), ShortcutAction::pull);
    preferences.keybindings.insert(QStringLiteral("unknownAction"), commandOnly("u"));
    // Puts back the known actions and leaves other entries alone, so the map then holds 38 + 1 =
    // 39.
    preferences.resetAllKeybindings();
    EXPECT_EQ(preferences.combo(ShortcutAction::pull), defaultCombo(ShortcutAction::pull));
    EXPECT_EQ(preferences.keybindings.value(QStringLiteral("unknownAction")), commandOnly("u"));
    EXPECT_EQ(preferences.keybindings.size(), 39);

    // The unknown entry also survives a save and load.
    const AppPreferences reloaded = AppPreferences::fromJsonData(preferences.toJsonData());
    EXPECT_EQ(reloaded.keybindings.value(QStringLiteral("unknownAction")), commandOnly("u"));
}

TEST(AppPreferencesTest, SanitizeRefNameIfNeeded)
{
    struct Case {
        const char *input;
        const char *converted;
    };
    // Space, colon, tilde and caret become a hyphen, while "?", "*" and "[" disappear: "fix:item?"
    // gives "fix-item". Two dots become one hyphen, so of the three in "a...b" one is left over. A
    // backslash becomes a slash and runs of slashes shrink to one: the three backslashes of the
    // fifth case end as "ui/x". A leading hyphen, a final slash and ".lock" stay.
    const Case cases[] = {
        {"my feature", "my-feature"}, {"a...b", "a-.b"},     {"fix:item?", "fix-item"}, {"ui\\x", "ui/x"},
        {"ui\\\\\\x", "ui/x"},        {"a///b", "a/b"},      {"a~1^2", "a-1-2"},         {"*[glob]", "glob]"},
        {" lead/", "-lead/"},         {"-x.lock", "-x.lock"}, {"", ""},
    };
    AppPreferences preferences = AppPreferences::makeDefault();
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.input);
        const QString input = QString::fromLatin1(testCase.input);
        preferences.autoConvertRefNames = true;
        EXPECT_EQ(preferences.sanitizeRefNameIfNeeded(input), QString::fromLatin1(testCase.converted));
        // With the option off, the name must come back exactly as typed.
        preferences.autoConvertRefNames = false;
        EXPECT_EQ(preferences.sanitizeRefNameIfNeeded(input), input);
    }
}

TEST(AppPreferencesTest, EncodingWritesEveryMemberAndRoundTrips)
{
    AppPreferences preferences = AppPreferences::makeDefault();
    preferences.autoFetchInterval = AutoFetchInterval::never;
    preferences.historyCommitLimit = HistoryCommitLimit::fiveThousand;
    // A double cannot hold this value exactly and would round it up by one, so it only survives if
    // it is written and read as an integer.
    preferences.tabWidth = std::numeric_limits<qint64>::max();
    preferences.subjectCharLimit = -1;
    preferences.diffFontSize = 13.25;
    preferences.selectedThemeId = QStringLiteral("solarized-dark");
    preferences.customAICommand = QStringLiteral("tool --flag \"quoted\"\n");
    preferences.sshAgent = SSHAgentOption::custom;
    preferences.customSSHAgentSocket = QStringLiteral("/run/user/1000/agent.sock");
    preferences.userProfiles = {{QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("a@example.com"), {}}};
    preferences.customEnvironmentVariables = {{QUuid::createUuid(), QStringLiteral("K"), QStringLiteral("v")}};
    preferences.commitTemplates.clear();
    preferences.indexerIgnorePaths.clear();
    // A control character as the key, which JSON can only hold in escaped form.
    preferences.setCombo(KeyCombo{QStringLiteral("\r"), true, true, false, false}, ShortcutAction::commit);
    // The empty combo must load back as unbound and not be replaced by the default, as a missing
    // entry would be.
    preferences.setCombo(KeyCombo{}, ShortcutAction::newTab);

    const QJsonObject json = preferences.toJson();
    // Every member is written, changed or not, so a new preference raises this number.
    EXPECT_EQ(json.size(), 50);
    // Even "never" is written as a number, not as null or a missing member.
    EXPECT_TRUE(json.value(QStringLiteral("autoFetchInterval")).isDouble());
    EXPECT_EQ(json.value(QStringLiteral("historyCommitLimit")).toInteger(), 5000);
    EXPECT_EQ(json.value(QStringLiteral("mergeCommitDiffMode")).toString(), QStringLiteral("first-parent"));
    EXPECT_EQ(json.value(QStringLiteral("commitTemplates")).toArray().size(), 0);
    // Not set in this test, yet still written as a string.
    EXPECT_TRUE(json.value(QStringLiteral("customUpdateFeedURL")).isString());

    EXPECT_EQ(AppPreferences::fromJsonData(preferences.toJsonData()), preferences);
}

TEST(AppPreferencesTest, NonFiniteFontSizeCannotBeEncoded)
{
    AppPreferences preferences = AppPreferences::makeDefault();
    // JSON has no NaN, and Qt would write null in its place, which loads as the default size. The
    // error keeps the value from being lost unnoticed.
    preferences.diffFontSize = std::numeric_limits<double>::quiet_NaN();
    try {
        (void)preferences.toJson();
        ADD_FAILURE() << "encoded NaN";
    } catch (const PreferencesCodingError &error) {
        EXPECT_EQ(error.kind(), PreferencesCodingError::Kind::invalidValue);
    }
}

} // namespace
} // namespace brindlemoor
