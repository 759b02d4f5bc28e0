/*
 * Pins the text form of HostingProviderKind in each place it appears: raw value, JSON and hash. A
 * table of kinds and strings drives one loop that goes there and back through the conversion
 * functions, and a lambda then sorts failed JSON decodes by error kind.
 */
#include "Repository/PullRequestItem.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(PullRequestItemTest, HostingProviderKindRawValuesAndJson)
{
    // The order counts as well as the content, because the loop compares row i with entry i of
    // allHostingProviderKinds().
    const std::pair<HostingProviderKind, const char *> kinds[] = {
        {HostingProviderKind::github, "GitHub"},
        {HostingProviderKind::gitlab, "GitLab"},
        {HostingProviderKind::bitbucket, "Bitbucket"},
        {HostingProviderKind::forgejo, "Forgejo"},
    };
    // Stops the test on a length mismatch, since the loop below indexes the list by the table's
    // size.
    ASSERT_EQ(allHostingProviderKinds().size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const auto &[kind, raw] = kinds[i];
        EXPECT_EQ(allHostingProviderKinds()[i], kind);
        EXPECT_EQ(rawValue(kind), QLatin1String(raw));
        EXPECT_EQ(hostingProviderKindFromRawValue(QString::fromLatin1(raw)), kind);
        EXPECT_EQ(hostingProviderKindToJson(kind), QJsonValue(QLatin1String(raw)));
        EXPECT_EQ(hostingProviderKindFromJson(hostingProviderKindToJson(kind)), kind);
        // The hash must equal that of the raw string under the same seed, here 7.
        EXPECT_EQ(qHash(kind, 7), qHash(QString::fromLatin1(raw), 7));
    }
    // Matching is case-sensitive, and an empty string gives no kind.
    EXPECT_FALSE(hostingProviderKindFromRawValue(u"github").has_value());
    EXPECT_FALSE(hostingProviderKindFromRawValue(u"GITLAB").has_value());
    EXPECT_FALSE(hostingProviderKindFromRawValue(u"").has_value());

    // Returns an empty optional when nothing is thrown, so a decode that wrongly succeeds fails
    // the comparison.
    const auto kindOfFailure = [](const QJsonValue &value) {
        try {
            (void)hostingProviderKindFromJson(value);
        } catch (const HostingProviderDecodingError &error) {
            EXPECT_NE(std::string(error.what()), std::string());
            return std::optional(error.kind());
        }
        return std::optional<HostingProviderDecodingError::Kind>();
    };
    // A string naming no kind is corrupted data; a number or an array, even one holding a valid
    // name, is a type mismatch.
    EXPECT_EQ(kindOfFailure(QJsonValue(QStringLiteral("gitea"))), HostingProviderDecodingError::Kind::dataCorrupted);
    EXPECT_EQ(kindOfFailure(QJsonValue(3)), HostingProviderDecodingError::Kind::typeMismatch);
    EXPECT_EQ(kindOfFailure(QJsonValue(QJsonArray{QStringLiteral("GitHub")})),
              HostingProviderDecodingError::Kind::typeMismatch);
}
