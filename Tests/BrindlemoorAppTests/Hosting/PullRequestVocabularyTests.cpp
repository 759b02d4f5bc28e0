// The pull-request vocabularies as tables: the detail tabs and their exact raw values, the letter and
// colour of each changed-file status (only the exact lower-case words map), and the proposed title of
// branch names with slashes, hyphens and underscores at their edges.

#include "Hosting/PullRequestVocabulary.h"
#include "Theme/ViewTheme.h"

#include "QStringPrinter.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(PullRequestVocabulary, TabsKeepTheirOrderAndAreBuiltOnlyFromTheirExactRawValues)
{
    QStringList raw;
    for (const PullRequestDetailTab tab : allPullRequestDetailTabs())
        raw.append(rawValue(tab));
    EXPECT_EQ(raw, (QStringList{QStringLiteral("Conversation"), QStringLiteral("Files"), QStringLiteral("Checks")}));
    for (const PullRequestDetailTab tab : allPullRequestDetailTabs())
        EXPECT_EQ(pullRequestDetailTabFromRawValue(rawValue(tab)), tab);
    for (const char *other : {"conversation", "files", "CHECKS", " Files", "", "Checks "})
        EXPECT_EQ(pullRequestDetailTabFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_NE(qHash(PullRequestDetailTab::files), qHash(PullRequestDetailTab::checks));
}

TEST(PullRequestVocabulary, FileStatusesMapOnlyTheirExactLowerCaseWords)
{
    const ViewColors colors = ViewColors::from(QApplication::palette());
    constexpr StatusHue green = StatusHue::green, red = StatusHue::red, blue = StatusHue::blue,
                        orange = StatusHue::orange;
    struct Case {
        const char *status;
        const char *letter;
        StatusHue hue;
    };
    const Case cases[] = {
        {"added", "A", green},    {"removed", "D", red},  {"deleted", "D", red},
        {"renamed", "R", blue},   {"copied", "C", blue},  {"modified", "M", orange},
        {"", "M", orange},        {"Added", "M", orange}, {"RENAMED", "M", orange},
        {"changed", "M", orange}, {"added ", "M", orange},
    };
    for (const Case &c : cases) {
        const QString status = QString::fromLatin1(c.status);
        EXPECT_EQ(PullRequestFileStatus::statusLetter(status), QString::fromLatin1(c.letter)) << c.status;
        EXPECT_EQ(PullRequestFileStatus::statusHue(status), c.hue) << c.status;
    }
    // The four colours are told apart in either appearance.
    EXPECT_NE(colors.accent, colors.orange);
    EXPECT_NE(colors.green, colors.red);
}

TEST(PullRequestVocabulary, SuggestedTitleTakesTheLastPieceWithSpacesAndACapital)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("feature/add-login_page"), QStringLiteral("Add login page")},
        {QStringLiteral("fix-typo"), QStringLiteral("Fix typo")},
        {QStringLiteral("feature/"), QStringLiteral("Feature")},
        {QStringLiteral("team//topic"), QStringLiteral("Topic")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("///"), QStringLiteral("///")},
        {QStringLiteral("-"), QStringLiteral(" ")},
        {QStringLiteral("-fix"), QStringLiteral(" fix")},
        {QStringLiteral("a--b__c"), QStringLiteral("A  b  c")},
        {QStringLiteral("Already Upper"), QStringLiteral("Already Upper")},
        {QStringLiteral("1-two"), QStringLiteral("1 two")},
        {QString(), QString()},
        // The upper case of a character may be longer than the character.
        {QStringLiteral("ßtraße"), QStringLiteral("SStraße")},
        {QStringLiteral("élan"), QStringLiteral("Élan")},
    };
    for (const auto &[branch, title] : cases)
        EXPECT_EQ(PullRequestTitleSuggestion::suggestedTitle(branch), title) << branch.toStdString();
}

} // namespace
} // namespace brindlemoor
