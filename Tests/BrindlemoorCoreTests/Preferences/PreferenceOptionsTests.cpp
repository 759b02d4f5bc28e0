/*
 * Checks that preference options keep their identity when stored and read back, and that their
 * titles, order and derived values stay put. A shared template walks the PreferenceOptionTraits
 * table of an enumeration and sends each entry through its raw value and its JSON form. The tests
 * after it pin single values that the template cannot judge, since it only compares the code with
 * itself. Two lists are in play: the traits' table used for the round trip, and allCases, which
 * gives the choices offered and may be shorter.
 */
#include "Preferences/PreferenceOptions.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Every decodable case comes back from its raw value and from its JSON form, raw values are
// unique, and a JSON value of the other type is refused.
template <PreferenceOption Option>
void expectRawValuesRoundTrip()
{
    // The same lines run for every enumeration, so the trace is what tells a failing one from the
    // others.
    SCOPED_TRACE(PreferenceOptionTraits<Option>::typeName);
    QSet<QString> seen;
    // Reads the traits' own table because allCases can leave entries out, as it does with
    // SSHAgentOption::secretive.
    for (const auto &entry : PreferenceOptionTraits<Option>::cases) {
        const Option value = entry.value;
        EXPECT_EQ(fromRawValue<Option>(rawValue(value)), value);
        EXPECT_EQ(optionFromJson<Option>(optionToJson(value)), value);
        EXPECT_FALSE(title(value).isEmpty());
        // Going through QVariant turns strings and numbers alike into text, so one set serves both
        // sorts of enumeration; the number 15 is kept as "15".
        seen.insert(optionToJson(value).toVariant().toString());
    }
    // Two cases with the same raw value would leave the set smaller than the table.
    EXPECT_EQ(seen.size(), qsizetype(PreferenceOptionTraits<Option>::cases.size()));

    // Picks the JSON type that the enumeration does not use. An integer enumeration gets the text
    // "30", which must be refused although it reads as a number.
    const QJsonValue wrongType = PreferenceOptionTraits<Option>::integerRaw ? QJsonValue(QStringLiteral("30"))
                                                                            : QJsonValue(1);
    try {
        (void)optionFromJson<Option>(wrongType, QStringLiteral("member"));
        ADD_FAILURE() << "a value of the wrong JSON type decoded";
    } catch (const PreferencesCodingError &error) {
        EXPECT_EQ(error.kind(), PreferencesCodingError::Kind::typeMismatch);
        // The name passed as second argument comes back as the path, which lets a caller tell
        // which member failed.
        EXPECT_EQ(error.codingPath(), QStringLiteral("member"));
    }
}

// Nothing lists the enumerations by itself: a new one is covered only after a line for it is added
// here.
TEST(PreferenceOptionsTest, RawValuesRoundTripForEveryEnumeration)
{
    expectRawValuesRoundTrip<AppAppearanceMode>();
    expectRawValuesRoundTrip<AutoFetchInterval>();
    expectRawValuesRoundTrip<HistoryCommitLimit>();
    expectRawValuesRoundTrip<CommitDateFormatOption>();
    expectRawValuesRoundTrip<MergeCommitDiffMode>();
    expectRawValuesRoundTrip<WorkingCopyDoubleClickAction>();
    expectRawValuesRoundTrip<WorkingCopySpacebarAction>();
    expectRawValuesRoundTrip<WorkingCopyFontSize>();
    expectRawValuesRoundTrip<FilenameTruncationMode>();
    expectRawValuesRoundTrip<BodyWrapMode>();
    expectRawValuesRoundTrip<SSHAgentOption>();
    expectRawValuesRoundTrip<AIAgentProvider>();
    expectRawValuesRoundTrip<UpdateReleaseChannel>();
    expectRawValuesRoundTrip<UpdateCheckInterval>();
}

TEST(PreferenceOptionsTest, RawValuesAreNotCaseNamesOrTitles)
{
    // Raw values are the stored form. A case can be renamed freely, but a changed string here
    // would stop values already stored from decoding.
    EXPECT_EQ(rawValue(MergeCommitDiffMode::firstParent), QStringLiteral("first-parent"));
    EXPECT_EQ(rawValue(AIAgentProvider::claudeCode), QStringLiteral("claude"));
    EXPECT_EQ(rawValue(AIAgentProvider::geminiCLI), QStringLiteral("gemini"));
    EXPECT_EQ(rawValue(CommitDateFormatOption::usShort), QStringLiteral("MMM d, yy"));

    EXPECT_EQ(fromRawValue<MergeCommitDiffMode>(u"firstParent"), std::nullopt);
    EXPECT_EQ(fromRawValue<AIAgentProvider>(u"claudeCode"), std::nullopt);
    EXPECT_EQ(fromRawValue<AppAppearanceMode>(u"Light"), std::nullopt);
    EXPECT_EQ(fromRawValue<AppAppearanceMode>(u""), std::nullopt);
    // An integer that names no case gives nullopt; it is not moved to the nearest limit.
    EXPECT_EQ(fromRawValue<HistoryCommitLimit>(200), std::nullopt);

    try {
        (void)optionFromJson<MergeCommitDiffMode>(QJsonValue(QStringLiteral("firstParent")));
        ADD_FAILURE() << "the case name decoded";
    } catch (const PreferencesCodingError &error) {
        // The value has the right JSON type but names no case, so the kind is dataCorrupted; a
        // wrong type gives typeMismatch, as in the template above.
        EXPECT_EQ(error.kind(), PreferencesCodingError::Kind::dataCorrupted);
    }
}

TEST(PreferenceOptionsTest, IntegerEnumerationsUseJsonNumbers)
{
    // Zero is a case of its own and must not be taken for a missing value.
    EXPECT_EQ(fromRawValue<AutoFetchInterval>(0), AutoFetchInterval::never);
    EXPECT_EQ(title(AutoFetchInterval::never), QStringLiteral("Manually"));
    const QJsonValue thousand = optionToJson(HistoryCommitLimit::thousand);
    // QJsonValue has one number type, so isDouble() is also true for whole numbers.
    ASSERT_TRUE(thousand.isDouble());
    EXPECT_EQ(thousand.toInteger(), 1000);
    EXPECT_EQ(title(HistoryCommitLimit::thousand), QStringLiteral("1,000 commits per page"));
    // An integral number written with a fraction still names the case; a real fraction does not.
    EXPECT_EQ(optionFromJson<AutoFetchInterval>(QJsonValue(15.0)), AutoFetchInterval::fifteenMinutes);
    EXPECT_THROW((void)optionFromJson<AutoFetchInterval>(QJsonValue(15.5)), PreferencesCodingError);
}

TEST(PreferenceOptionsTest, PickerOrderAndPlatformTexts)
{
    EXPECT_EQ(allCases<WorkingCopySpacebarAction>().front(), WorkingCopySpacebarAction::toggleStaging);
    EXPECT_EQ(allCases<AIAgentProvider>().back(), AIAgentProvider::custom);
    // The whole list is compared because its order is part of the contract, from never up to the
    // longest interval.
    EXPECT_EQ(allCases<AutoFetchInterval>(),
              (QList<AutoFetchInterval>{AutoFetchInterval::never, AutoFetchInterval::fiveMinutes,
                                        AutoFetchInterval::fifteenMinutes, AutoFetchInterval::thirtyMinutes,
                                        AutoFetchInterval::sixtyMinutes}));
    // Secretive still decodes from stored preferences but is not offered here.
    EXPECT_EQ(allCases<SSHAgentOption>(),
              (QList<SSHAgentOption>{SSHAgentOption::system, SSHAgentOption::onePassword, SSHAgentOption::custom}));
    EXPECT_EQ(fromRawValue<SSHAgentOption>(u"secretive"), SSHAgentOption::secretive);
    EXPECT_EQ(title(WorkingCopyDoubleClickAction::revealInFinder), QStringLiteral("Show in File Manager"));
    // The title follows the platform while the raw value stays "revealInFinder", so the wording
    // can change without touching stored preferences.
    EXPECT_EQ(rawValue(WorkingCopyDoubleClickAction::revealInFinder), QStringLiteral("revealInFinder"));
    EXPECT_EQ(title(BodyWrapMode::none), QStringLiteral("Don't check line length"));
}

TEST(PreferenceOptionsTest, DerivedValues)
{
    EXPECT_DOUBLE_EQ(pointSize(WorkingCopyFontSize::large), 14.5);
    EXPECT_DOUBLE_EQ(rowHeight(WorkingCopyFontSize::small), 22.0);
    // 7 days × 24 hours × 3600 seconds = 604800.
    EXPECT_EQ(seconds(UpdateCheckInterval::weekly), 604800);

    // An empty result means that the option has no default path to offer. Of the four agents only
    // onePassword has one, and it lies below the home directory, so the expected value is built
    // from QDir::homePath().
    EXPECT_EQ(defaultSocketPath(SSHAgentOption::system), std::nullopt);
    EXPECT_EQ(defaultSocketPath(SSHAgentOption::custom), std::nullopt);
    EXPECT_EQ(defaultSocketPath(SSHAgentOption::secretive), std::nullopt);
    EXPECT_EQ(defaultSocketPath(SSHAgentOption::onePassword), QDir::homePath() + QStringLiteral("/.1password/agent.sock"));
}

} // namespace
} // namespace brindlemoor
