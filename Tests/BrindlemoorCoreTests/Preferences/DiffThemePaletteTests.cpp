/*
 * Checks how diff colour themes are looked up by id, listed for a picker and carried through JSON.
 * An id becomes a palette by two routes, one that weighs the light or dark state and one that does
 * not. The catalogue also feeds the JSON test, which sends each built-in palette through toJson
 * and back, then damages copies of the first one to see decoding throw. Ids, their order and some
 * colours are spelled out here, so a changed catalogue needs matching changes in these
 * expectations.
 */
#include "Preferences/DiffThemePalette.h"

#include "Preferences/PreferencesCoding.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(DiffThemePaletteTest, LookupsFallBackAsDocumented)
{
    // `resolved` is the id expected from resolved(id, dark) and `theme` the one from theme(id).
    // The second takes no dark flag, so "no-such-theme" with dark false gives default-light from
    // the first and default-dark from the second.
    struct Case {
        const char *id;
        bool dark;
        const char *resolved;
        const char *theme;
    };
    // A known id wins over the dark flag: "solarized-light" with dark true stays solarized-light.
    const Case cases[] = {
        {"default", false, "default-light", "default-dark"},
        {"default", true, "default-dark", "default-dark"},
        {"no-such-theme", false, "default-light", "default-dark"},
        {"no-such-theme", true, "default-dark", "default-dark"},
        {"Monokai", false, "default-light", "default-dark"}, // ids are case-sensitive
        {"monokai", false, "monokai", "monokai"},
        {"solarized-light", true, "solarized-light", "solarized-light"},
        {"", true, "default-dark", "default-dark"},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.id);
        const QString id = QString::fromLatin1(testCase.id);
        EXPECT_EQ(DiffThemePalette::resolved(id, testCase.dark).id, QString::fromLatin1(testCase.resolved));
        EXPECT_EQ(DiffThemePalette::theme(id).id, QString::fromLatin1(testCase.theme));
    }
}

TEST(DiffThemePaletteTest, CatalogueAndPicker)
{
    const QList<DiffThemePalette> &themes = DiffThemePalette::builtInThemes();
    ASSERT_EQ(themes.size(), 6);
    QStringList ids;
    for (const DiffThemePalette &theme : themes)
        ids.append(theme.id);
    EXPECT_EQ(ids, (QStringList{"default-light", "default-dark", "monokai", "solarized-dark", "solarized-light",
                                "twilight"}));

    const auto choices = DiffThemePalette::selectableThemes();
    // Seven is the six palettes plus the automatic "default" entry in front, which can be picked
    // but is no palette of its own. The assertion ends the test early because at() needs a valid
    // index.
    ASSERT_EQ(choices.size(), 7);
    EXPECT_EQ(choices.at(0), std::make_pair(QStringLiteral("default"), QStringLiteral("Default (Automatic)")));
    EXPECT_EQ(choices.at(1), std::make_pair(QStringLiteral("default-light"), QStringLiteral("Default (Light)")));

    const DiffThemePalette &light = DiffThemePalette::theme(QStringLiteral("default-light"));
    EXPECT_FALSE(light.isDark);
    EXPECT_EQ(light.identifierHex, QStringLiteral("#0550AE"));
    EXPECT_EQ(light.numberHex, light.identifierHex);
    EXPECT_EQ(light.deletedBgHex, QStringLiteral("#FFEBE9"));
    for (const char *solarized : {"solarized-dark", "solarized-light"}) {
        const DiffThemePalette &theme = DiffThemePalette::theme(QString::fromLatin1(solarized));
        EXPECT_EQ(theme.functionHex, QStringLiteral("#2AA198"));
        EXPECT_EQ(theme.stringHex, theme.functionHex);
    }
    const DiffThemePalette &twilight = DiffThemePalette::theme(QStringLiteral("twilight"));
    EXPECT_TRUE(twilight.isDark);
    EXPECT_EQ(twilight.backgroundHex, QStringLiteral("#141414"));
    EXPECT_EQ(twilight.addedBgHex, QStringLiteral("#1B3320"));
}

TEST(DiffThemePaletteTest, JsonRoundTripAndRequiredMembers)
{
    for (const DiffThemePalette &theme : DiffThemePalette::builtInThemes()) {
        const QJsonObject json = theme.toJson();
        // The equality below cannot notice a member that is written but not compared; the count
        // can.
        EXPECT_EQ(json.size(), 16);
        EXPECT_TRUE(json.value(QStringLiteral("isDark")).isBool());
        EXPECT_EQ(DiffThemePalette::fromJson(json), theme);
    }

    QJsonObject missing = DiffThemePalette::builtInThemes().front().toJson();
    missing.remove(QStringLiteral("deletedBgHex"));
    // A plain EXPECT_THROW could not look at the kind and the path of the error, hence the try
    // block.
    try {
        (void)DiffThemePalette::fromJson(missing);
        ADD_FAILURE() << "decoded without deletedBgHex";
    } catch (const PreferencesCodingError &error) {
        EXPECT_EQ(error.kind(), PreferencesCodingError::Kind::keyNotFound);
        EXPECT_EQ(error.codingPath(), QStringLiteral("deletedBgHex"));
    }

    QJsonObject wrongType = DiffThemePalette::builtInThemes().front().toJson();
    // The text "false" must be refused, not converted to a boolean.
    wrongType.insert(QStringLiteral("isDark"), QStringLiteral("false"));
    EXPECT_THROW((void)DiffThemePalette::fromJson(wrongType), PreferencesCodingError);
}

} // namespace
} // namespace brindlemoor
