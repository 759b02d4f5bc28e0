/*
 * Checks how GitVersion reads the text printed by git, orders and displays versions, and survives
 * a trip through JSON. The tests build expected values with version() and compare them with what
 * parse() or fromJson() returns. Because equality ignores the flavor, tests that care about the
 * flavor compare that field on its own.
 */
#include "Git/GitVersion.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace brindlemoor;

namespace {

struct ParseCase {
    QString output;
    std::optional<GitVersion> expected; // flavor compared separately, as == ignores it
};

// Returns an optional so a row can hold either this or std::nullopt. The result always has a
// value, which is why other tests dereference it without a check.
std::optional<GitVersion> version(qint64 major, qint64 minor, qint64 patch, std::optional<QString> flavor = {})
{
    return GitVersion{major, minor, patch, std::move(flavor)};
}

} // namespace

TEST(GitVersionTest, ParsesTheFirstLine)
{
    // Forty characters is the longest flavor the table expects to be kept. Adding one more x makes
    // 41, and then the flavor is dropped while 2.44.0 still parses.
    const QString note40 = QString(40, QLatin1Char('x'));
    // Two numbers are enough and a missing patch becomes 0, so "2.45" gives 2.45.0 while "3" gives
    // nothing. Blank lines at the start are passed over, but a warning on the first line with text
    // is not, even if a version follows it.
    const ParseCase cases[] = {
        {"git version 2.44.0", version(2, 44, 0)},
        {"git version 2.39.3 (Apple Git-146)\n", version(2, 39, 3, "Apple Git-146")},
        {"2.45", version(2, 45, 0)},
        {"3", std::nullopt},
        {"version 2.44.0", std::nullopt},
        {"", std::nullopt},
        {"\n\r\n\x0b  git version 2.44.1\t\n", version(2, 44, 1)},
        {QString::fromUtf8("\u2003git version 2.46.0\u2003\u2028ignored"), version(2, 46, 0)},
        {"warning: something\ngit version 2.44.0", std::nullopt},
        {"git version 2.44.0.windows.1", version(2, 44, 0)},
        {"git version 2.45.0-rc1 (build_7)", version(2, 45, 0, "build_7")},
        {"git version 2.44", version(2, 44, 0)},
        {"git version x", std::nullopt},
        // Numbers that are not decimal 64-bit integers are skipped, not fatal.
        {"99999999999999999999.2.44", version(2, 44, 0)},
        {QString::fromUtf8("Ⅻ.2.47.1"), version(2, 47, 1)},
        {QString::fromUtf8("²2.44"), std::nullopt},
        {QString::fromUtf8("٢.٤٤"), std::nullopt},
        // Flavor rules: the numbers stand even when the note is refused.
        {"2.44.0 (" + note40 + ")", version(2, 44, 0, note40)},
        {"2.44.0 (" + note40 + "x)", version(2, 44, 0)},
        {"2.44.0 ()", version(2, 44, 0)},
        {"2.44.0 (   )", version(2, 44, 0)},
        {"2.44.0 (a/b)", version(2, 44, 0)},
        {"2.44.0 (a:b)", version(2, 44, 0)},
        {"2.44.0 (open", version(2, 44, 0)},
        {"2.44.0 ) (x", version(2, 44, 0)},
        {QString::fromUtf8("2.44.0 (  Vendør Bau\u0301 2 )"), version(2, 44, 0, QString::fromUtf8("Vendør Bau\u0301 2"))},
    };
    for (const ParseCase &c : cases) {
        const auto parsed = GitVersion::parse(c.output);
        // Stops the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.output.toStdString();
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->description(), c.expected->description()) << c.output.toStdString();
        EXPECT_EQ(parsed->flavor, c.expected->flavor) << c.output.toStdString();
    }
}

TEST(GitVersionTest, DisplayAndSupport)
{
    EXPECT_EQ(version(2, 39, 3, "Apple Git-146")->displayString(), "2.39.3 (Apple Git-146)");
    EXPECT_EQ(version(2, 44, 0)->displayString(), "2.44.0");
    // The minimum itself counts as supported. Minor outranks patch and major outranks minor, so
    // 2.43.99 and 1.99.99 both fall short of 2.44.0.
    EXPECT_EQ(GitVersion::minimumSupported.displayString(), "2.44.0");
    EXPECT_TRUE(version(2, 44, 0)->isSupported());
    EXPECT_TRUE(version(3, 0, 0)->isSupported());
    EXPECT_FALSE(version(2, 43, 99)->isSupported());
    EXPECT_FALSE(version(1, 99, 99)->isSupported());
}

TEST(GitVersionTest, OrderingIgnoresTheFlavor)
{
    // Versions that differ in flavor alone are equal, and so are one with a flavor and one
    // without.
    EXPECT_EQ(*version(2, 44, 0, "a"), *version(2, 44, 0, "b"));
    EXPECT_EQ(*version(2, 44, 0, "a"), *version(2, 44, 0));
    EXPECT_LT(*version(2, 43, 99), GitVersion::minimumSupported);
    EXPECT_LT(*version(2, 44, 0), *version(2, 44, 1));
    EXPECT_GT(*version(3, 0, 0), *version(2, 99, 99));
    EXPECT_LE(*version(2, 44, 0, "z"), *version(2, 44, 0));
    EXPECT_GE(*version(2, 45, 0), *version(2, 44, 9));
}

TEST(GitVersionTest, JsonRoundTripAndDecodingRules)
{
    const GitVersion flavored = *version(2, 44, 1, "Apple Git-146");
    const QJsonObject json = flavored.toJson();
    // QJsonObject keeps its keys sorted, so the compact text has a fixed order and can be compared
    // as a whole.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              R"({"flavor":"Apple Git-146","major":2,"minor":44,"patch":1})");
    const auto decoded = GitVersion::fromJson(json);
    ASSERT_TRUE(decoded);
    // The equality check below would pass even if the flavor were lost.
    EXPECT_EQ(decoded->flavor, flavored.flavor);
    EXPECT_EQ(*decoded, flavored);

    // An absent flavor leaves the key out instead of writing null, though decoding accepts both
    // forms.
    EXPECT_FALSE(version(2, 44, 0)->toJson().contains("flavor"));

    struct Case {
        const char *json;
        bool decodes;
        std::optional<QString> flavor;
    };
    // Decoding is stricter than parsing: a missing patch fails instead of becoming 0, and 44.5 or
    // "2" is not taken as an integer. A flavor of the wrong type rejects the whole object.
    const Case cases[] = {
        {R"({"major":2,"minor":44,"patch":0})", true, std::nullopt},
        {R"({"major":2,"minor":44,"patch":0,"flavor":null})", true, std::nullopt},
        {R"({"major":2,"minor":44,"patch":0,"flavor":"x"})", true, "x"},
        {R"({"major":2,"minor":44})", false, std::nullopt},
        {R"({"major":2,"minor":44.5,"patch":0})", false, std::nullopt},
        {R"({"major":"2","minor":44,"patch":0})", false, std::nullopt},
        {R"({"major":2,"minor":44,"patch":0,"flavor":7})", false, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto result = GitVersion::fromJson(QJsonDocument::fromJson(c.json).object());
        ASSERT_EQ(result.has_value(), c.decodes) << c.json;
        if (result) {
            EXPECT_EQ(result->flavor, c.flavor) << c.json;
        }
    }
}
