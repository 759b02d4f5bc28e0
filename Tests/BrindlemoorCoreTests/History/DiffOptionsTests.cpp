/*
 * Pins down how diff choices turn into Git arguments, stored values and titles. Context size,
 * whitespace mode and merge mode sit together in one options value: the first two go into the
 * argument list, the merge mode into an argument of its own. The enums convert to raw values and
 * back, and a raw value that matches no case gives an empty optional.
 */
#include "History/DiffOptions.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(DiffOptionsTest, ArgumentsMergeModeAndStaging)
{
    const DiffOptions wide{DiffContextSize::eight, DiffWhitespaceMode::ignoreAll, MergeCommitDiffMode::combined};
    EXPECT_EQ(wide.diffArguments(), (QStringList{"--unified=8", "--ignore-all-space"}));
    EXPECT_EQ(wide.mergeArgument(), QStringLiteral("--diff-merges=dense-combined"));
    EXPECT_FALSE(wide.allowsPatchStaging());

    const DiffOptions full{DiffContextSize::fullFile, DiffWhitespaceMode::showAll, MergeCommitDiffMode::firstParent};
    // The full file is asked for as a million lines of context, and showing whitespace changes
    // adds no argument.
    EXPECT_EQ(full.diffArguments(), QStringList{"--unified=1000000"});
    EXPECT_EQ(full.mergeArgument(), QStringLiteral("--diff-merges=first-parent"));
    EXPECT_TRUE(full.allowsPatchStaging());

    EXPECT_EQ(DiffOptions::standard().diffArguments(), QStringList{"--unified=3"});
    const DiffOptions amount{DiffContextSize::three, DiffWhitespaceMode::ignoreAmount,
                             MergeCommitDiffMode::firstParent};
    EXPECT_EQ(amount.diffArguments(), (QStringList{"--unified=3", "--ignore-space-change"}));

    DiffOptions combined = DiffOptions::standard();
    // Changing the merge mode alone must make the options unequal.
    combined.mergeMode = MergeCommitDiffMode::combined;
    EXPECT_NE(combined, DiffOptions::standard());
}

TEST(DiffOptionsTest, RawValuesTitlesAndOrder)
{
    EXPECT_EQ(fromRawValue<DiffContextSize>(-1), DiffContextSize::fullFile);
    // The stored value for the full file is -1; the million is only the line count passed to Git
    // and must not be read back as a size.
    EXPECT_EQ(fromRawValue<DiffContextSize>(1000000), std::nullopt);
    EXPECT_EQ(fromRawValue<DiffContextSize>(5), std::nullopt);
    EXPECT_EQ(rawValue(DiffContextSize::fullFile), -1);
    EXPECT_EQ(unifiedLines(DiffContextSize::twentyFive), 25);
    EXPECT_EQ(title(DiffContextSize::twentyFive), QStringLiteral("25 Lines"));
    EXPECT_EQ(title(DiffContextSize::fullFile), QStringLiteral("Full File"));
    EXPECT_EQ(allCases<DiffContextSize>(), (QList<DiffContextSize>{DiffContextSize::three, DiffContextSize::eight,
                                                                   DiffContextSize::twentyFive,
                                                                   DiffContextSize::fullFile}));

    EXPECT_EQ(fromRawValue<DiffWhitespaceMode>(u"ignoreAmount"), DiffWhitespaceMode::ignoreAmount);
    // Names match by exact case.
    EXPECT_EQ(fromRawValue<DiffWhitespaceMode>(u"IgnoreAmount"), std::nullopt);
    EXPECT_EQ(title(DiffWhitespaceMode::ignoreAll), QStringLiteral("Ignore All Whitespace (-w)"));
    EXPECT_EQ(argument(DiffWhitespaceMode::showAll), std::nullopt);
    EXPECT_EQ(optionFromJson<DiffContextSize>(optionToJson(DiffContextSize::eight)), DiffContextSize::eight);
    EXPECT_EQ(optionToJson(DiffWhitespaceMode::showAll), QJsonValue(QStringLiteral("showAll")));
}
