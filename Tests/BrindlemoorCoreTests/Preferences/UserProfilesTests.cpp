/*
 * Checks the small records kept in preferences: user profiles, commit templates, AI prompt presets
 * and custom environment variables. Initials are derived from the profile name alone and are
 * tested with a table of names. The built-in template and presets are compared with fixed texts.
 * The records then go through toJson and fromJson, where the id counts as part of equality, and
 * damaged JSON must throw a PreferencesCodingError of the matching kind.
 */
#include "Preferences/UserProfiles.h"

#include "Preferences/PreferencesCoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(UserProfilesTest, Initials)
{
    struct Case {
        const char *name;
        const char *initials;
    };
    // The result takes the first character of the first and of the last word, so "Ada Byron King
    // Lovelace" gives "AL", not "ABKL". One word gives one initial, and a name made only of
    // separators gives "?". A run of commas and white space counts as a single break. A character
    // here is what a reader sees as one, which may be several code units.
    const Case cases[] = {
        {"Ada Lovelace", "AL"},
        {"Ada Byron King Lovelace", "AL"},
        {"ada", "A"},
        {"Lovelace,Ada", "LA"}, // a comma alone separates words
        {"Lovelace, Ada", "LA"},
        {"  ada\tlovelace\n", "AL"},
        {"", "?"},
        {" , ,  ", "?"},
        {"\u00e9mile zola", "\u00c9Z"},
        {"e\u0301mile zola", "E\u0301Z"},   // the accent stays with its letter
        {"\U0001F600 smile", "\U0001F600S"}, // an emoji counts as one character
        {"\u00dfa", "SS"},                  // full upper-casing
        {"Ada\u00a0Lovelace", "AL"},        // no-break space is white space too
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UserProfile profile{QUuid::createUuid(), QString::fromUtf8(testCase.name), QString(), QString()};
        EXPECT_EQ(profile.initials(), QString::fromUtf8(testCase.initials));
    }
}

TEST(UserProfilesTest, StarterTemplateAndBuiltInPresets)
{
    const CommitTemplate &starter = CommitTemplate::starterTemplate();
    // Both calls must yield the same id. With a fresh id per call, each starter template would be
    // a different record.
    EXPECT_EQ(starter.id, CommitTemplate::starterTemplate().id);
    EXPECT_EQ(starter.name, QStringLiteral("Example Commit Template"));
    // The size counts UTF-16 units. It catches text added or lost in the middle, which the two
    // checks on the ends would miss.
    EXPECT_EQ(starter.content.size(), 157);
    EXPECT_TRUE(starter.content.startsWith(QStringLiteral("[short summary of changes]\n\n")));
    EXPECT_TRUE(starter.content.endsWith(QStringLiteral("\n[Describe reasoning behind the chosen solution]")));
    EXPECT_FALSE(starter.isDefault);

    const QList<AIPromptPreset> &presets = AIPromptPreset::builtInPresets();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets.at(0).name, QStringLiteral("Conventional Commits"));
    // Of the two presets only the first is the default.
    EXPECT_TRUE(presets.at(0).isDefault);
    EXPECT_EQ(presets.at(1).name, QStringLiteral("Short & Direct"));
    EXPECT_FALSE(presets.at(1).isDefault);
    EXPECT_NE(presets.at(0).id, presets.at(1).id);
    EXPECT_TRUE(presets.at(1).prompt.endsWith(QStringLiteral("Output ONLY the subject line.")));
}

TEST(UserProfilesTest, RecordsRoundTripThroughJson)
{
    const UserProfile profile{QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("ada@example.com"),
                              QStringLiteral("ABC123")};
    EXPECT_EQ(UserProfile::fromJson(profile.toJson()), profile);
    // The flag is true and the body holds a blank line, so a lost flag or trimmed line breaks
    // would show in the comparison.
    const CommitTemplate templ{QUuid::createUuid(), QStringLiteral("Fix"), QStringLiteral("fix:\n\nbody"), true};
    EXPECT_EQ(CommitTemplate::fromJson(templ.toJson()), templ);
    const AIPromptPreset preset = AIPromptPreset::builtInPresets().front();
    EXPECT_EQ(AIPromptPreset::fromJson(preset.toJson()), preset);

    // An equals sign and a space in the key pass through unchanged: the record stores text and
    // does not judge whether it would make a usable variable name.
    const CustomEnvVar variable{QUuid::createUuid(), QStringLiteral("A=B C"), QStringLiteral("line 1\nline 2")};
    const QJsonObject json = variable.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"id", "key", "value"}));
    // 32 hex digits and 4 hyphens make 36; QUuid's default text form adds braces and would give
    // 38.
    EXPECT_EQ(json.value(QStringLiteral("id")).toString().size(), 36);
    EXPECT_EQ(CustomEnvVar::fromJson(json), variable);

    // Same texts, different id: a different record.
    CommitTemplate copy = templ;
    copy.id = QUuid::createUuid();
    EXPECT_NE(copy, templ);
}

TEST(UserProfilesTest, DecodingRequiresEveryMemberAndAValidId)
{
    struct Case {
        const char *json;
        PreferencesCodingError::Kind kind;
    };
    // The braced id is refused although QUuid itself can parse that form, so decoding is stricter
    // than the Qt type. The remaining rows separate an absent member, text that is no id, a number
    // in place of text, and null.
    const Case cases[] = {
        {R"({"key": "A", "value": "1"})", PreferencesCodingError::Kind::keyNotFound},
        {R"({"id": "not-a-uuid", "key": "A", "value": "1"})", PreferencesCodingError::Kind::dataCorrupted},
        {R"({"id": "{6f1c1d0e-8a55-4b1e-9f0a-2c3d4e5f6a7b}", "key": "A", "value": "1"})",
         PreferencesCodingError::Kind::dataCorrupted},
        {R"({"id": "6f1c1d0e-8a55-4b1e-9f0a-2c3d4e5f6a7b", "key": "A", "value": 1})",
         PreferencesCodingError::Kind::typeMismatch},
        {R"({"id": "6f1c1d0e-8a55-4b1e-9f0a-2c3d4e5f6a7b", "key": "A", "value": null})",
         PreferencesCodingError::Kind::valueNotFound},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.json);
        try {
            (void)CustomEnvVar::fromJson(QJsonDocument::fromJson(testCase.json).object());
            ADD_FAILURE() << "decoded";
        } catch (const PreferencesCodingError &error) {
            EXPECT_EQ(error.kind(), testCase.kind);
        }
    }
    // Either letter case names the same id.
    const CustomEnvVar lower = CustomEnvVar::fromJson(
        QJsonDocument::fromJson(R"({"id": "6f1c1d0e-8a55-4b1e-9f0a-2c3d4e5f6a7b", "key": "", "value": ""})").object());
    const CustomEnvVar upper = CustomEnvVar::fromJson(
        QJsonDocument::fromJson(R"({"id": "6F1C1D0E-8A55-4B1E-9F0A-2C3D4E5F6A7B", "key": "", "value": ""})").object());
    // The ids are held as QUuid values, so the letter case of the text is gone once parsed.
    EXPECT_EQ(lower, upper);
}

} // namespace
} // namespace brindlemoor
