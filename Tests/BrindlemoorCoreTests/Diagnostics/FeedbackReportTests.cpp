#include "Diagnostics/FeedbackConfiguration.h"
#include "Diagnostics/FeedbackReport.h"

#include "Platform/UserDefaults.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUrlQuery>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

DiagnosticsEnvironment environment()
{
    return DiagnosticsEnvironment(QStringLiteral("0.1.0"), QStringLiteral("7"), QStringLiteral("Debian GNU/Linux 12.0"),
                                  QStringLiteral("x86_64"), QStringLiteral("git version 2.47.1"),
                                  QStringLiteral("Local build"), QStringLiteral("workspace.history"),
                                  QStringLiteral("en"));
}

std::variant<FeedbackReport, FeedbackValidationError> make(const QString &message, const QString &reply = {},
                                                           FeedbackKind kind = FeedbackKind::bug)
{
    return FeedbackReport::make(kind, message, reply, environment());
}

FeedbackReport report(const QString &message, const QString &reply = {}, FeedbackKind kind = FeedbackKind::bug)
{
    auto result = make(message, reply, kind);
    if (!std::holds_alternative<FeedbackReport>(result))
        throw std::runtime_error("report expected");
    return std::get<FeedbackReport>(result);
}

std::optional<FeedbackValidationError> failure(const std::variant<FeedbackReport, FeedbackValidationError> &result)
{
    if (const auto *error = std::get_if<FeedbackValidationError>(&result))
        return *error;
    return std::nullopt;
}

} // namespace

TEST(FeedbackReportTest, KindsHaveRawValuesTitlesAndSymbols)
{
    const struct {
        FeedbackKind kind;
        const char *raw, *title, *symbol;
    } cases[] = {{FeedbackKind::bug, "bug", "Bug", "ladybug"},
                 {FeedbackKind::idea, "idea", "Idea", "lightbulb"},
                 {FeedbackKind::praise, "praise", "Praise", "heart"}};
    ASSERT_EQ(allFeedbackKinds().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(allFeedbackKinds()[i], c.kind);
        EXPECT_EQ(rawValue(c.kind), QString::fromLatin1(c.raw));
        EXPECT_EQ(title(c.kind), QString::fromLatin1(c.title));
        EXPECT_EQ(symbolName(c.kind), QString::fromLatin1(c.symbol));
        EXPECT_EQ(feedbackKindFromRawValue(QString::fromLatin1(c.raw)), c.kind);
    }
    EXPECT_FALSE(feedbackKindFromRawValue(QStringLiteral("Bug")).has_value());
    EXPECT_FALSE(feedbackKindFromRawValue(QStringLiteral("")).has_value());
}

TEST(FeedbackReportTest, ValidationReportsTheFirstFailingCheck)
{
    const QString combining = QStringLiteral("e\u0301"); // one character, two scalars
    const QString emoji = QStringLiteral("\U0001F600"); // one scalar, two UTF-16 units
    const struct {
        QString message;
        QString reply;
        std::optional<FeedbackValidationError> expected;
    } cases[] = {
        {QStringLiteral(" \n\t \r\n"), QStringLiteral("not an address"), FeedbackValidationError::emptyMessage},
        {QString(), QString(), FeedbackValidationError::emptyMessage},
        {QString(5001, QLatin1Char('x')), QStringLiteral("not an address"), FeedbackValidationError::messageTooLong},
        {QStringLiteral("  \n") + QString(5000, QLatin1Char('x')) + QStringLiteral("\n  "), QString(), std::nullopt},
        {combining.repeated(2500), QString(), std::nullopt},
        {combining.repeated(2501), QString(), FeedbackValidationError::messageTooLong},
        {emoji.repeated(5000), QString(), std::nullopt},
        {emoji.repeated(5001), QString(), FeedbackValidationError::messageTooLong},
        {QStringLiteral("Hi"), QStringLiteral("ada@"), FeedbackValidationError::invalidReplyAddress},
        {QStringLiteral("Hi"), QStringLiteral("ada at example.com"), FeedbackValidationError::invalidReplyAddress},
        {QStringLiteral("Hi"), QStringLiteral("   \n"), std::nullopt},
        {QStringLiteral("Hi"), QStringLiteral("  ada@example.com \n"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(make(c.message, c.reply)), c.expected) << c.message.left(20).toStdString();

    const FeedbackReport trimmed =
        report(QStringLiteral("\n  Crash on start \n"), QStringLiteral("  ada@example.com \n"));
    EXPECT_EQ(trimmed.message, QStringLiteral("Crash on start"));
    EXPECT_EQ(trimmed.replyTo, QStringLiteral("ada@example.com"));
    EXPECT_EQ(trimmed.environment, environment());
    EXPECT_FALSE(report(QStringLiteral("Hi"), QStringLiteral(" \t ")).replyTo.has_value());
}

TEST(FeedbackReportTest, SubjectAndPlainTextBody)
{
    EXPECT_EQ(report(QStringLiteral("Love it"), {}, FeedbackKind::praise).subject(),
              QStringLiteral("Brindlemoor Feedback: Praise"));

    const QString facts = QStringLiteral("OS: Debian GNU/Linux 12.0\nBrindlemoor: 0.1.0 (7)\nGit: 2.47.1\n"
                                         "View: workspace.history");
    EXPECT_EQ(report(QStringLiteral("It crashed.\nTwice."), QStringLiteral("ada@example.com")).plainTextBody(),
              QStringLiteral("It crashed.\nTwice.\n\n\u2014\nType: Bug\nReply to: ada@example.com\n") + facts);
    EXPECT_EQ(report(QStringLiteral("More themes"), QStringLiteral(" "), FeedbackKind::idea).plainTextBody(),
              QStringLiteral("More themes\n\n\u2014\nType: Idea\n") + facts);
}

TEST(FeedbackReportTest, MailLinkEncodesQueryItemsAndPlusSigns)
{
    const FeedbackReport r = report(QStringLiteral("C++ & git #1: 100% + more\nline two"));
    const auto url = r.mailtoURL(QStringLiteral("feedback@example.com"));
    ASSERT_TRUE(url.has_value());
    const QByteArray encoded = url->toEncoded();
    EXPECT_TRUE(encoded.startsWith(
        "mailto:feedback@example.com?subject=Brindlemoor%20Feedback%3A%20Bug&body=C%2B%2B%20%26"))
        << encoded.toStdString();
    const QByteArray query = encoded.mid(encoded.indexOf('?') + 1);
    for (const char *raw : {"+", "#", " ", "\n"})
        EXPECT_FALSE(query.contains(raw)) << raw;
    EXPECT_TRUE(query.contains("100%25%20%2B%20more%0Aline%20two"));
    EXPECT_EQ(query.count('&'), 1);

    // What a mail program decodes is the subject and the body unchanged.
    const QUrlQuery items(QString::fromLatin1(query));
    EXPECT_EQ(items.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), r.subject());
    EXPECT_EQ(items.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), r.plainTextBody());

    EXPECT_FALSE(r.mailtoURL(QStringLiteral("//no-host")).has_value());
}

TEST(FeedbackReportTest, JsonPayloadIsSortedCompactAndEscapesSlashes)
{
    const FeedbackReport withReply =
        report(QStringLiteral("See https://example.com/a/b"), QStringLiteral("ada@example.com"));
    EXPECT_EQ(withReply.jsonPayload(),
              QByteArray("{\"environment\":{\"appBuild\":\"7\",\"appVersion\":\"0.1.0\",\"architecture\":\"x86_64\","
                         "\"currentView\":\"workspace.history\",\"gitInstallation\":\"Local build\","
                         "\"gitVersion\":\"2.47.1\",\"language\":\"en\",\"osVersion\":\"Debian GNU\\/Linux 12.0\"},"
                         "\"kind\":\"bug\",\"message\":\"See https:\\/\\/example.com\\/a\\/b\","
                         "\"reply_to\":\"ada@example.com\"}"));

    const FeedbackReport withoutReply = report(QStringLiteral("Nice"), {}, FeedbackKind::praise);
    const QByteArray payload = withoutReply.jsonPayload();
    EXPECT_FALSE(payload.contains("reply_to"));
    EXPECT_TRUE(payload.startsWith("{\"environment\":{"));

    for (const FeedbackReport &r : {withReply, withoutReply}) {
        const auto decoded = FeedbackReport::fromJson(QJsonDocument::fromJson(r.jsonPayload()).object());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, r);
    }
    QJsonObject badKind = withReply.toJson();
    badKind.insert(QStringLiteral("kind"), QStringLiteral("rant"));
    EXPECT_FALSE(FeedbackReport::fromJson(badKind).has_value());
}

TEST(FeedbackConfigurationTest, EndpointIsAnHttpsUrlWithHostAndDefaultsWin)
{
    TemporaryDirectory folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
    const QString key = FeedbackConfiguration::endpointKey;
    const std::optional<QString> build = QStringLiteral("https://feedback.example.com/api");

    EXPECT_FALSE(FeedbackConfiguration::endpointURL(defaults, std::nullopt).has_value());
    EXPECT_EQ(FeedbackConfiguration::endpointURL(defaults, build), QUrl(*build));

    const struct {
        QString stored;
        std::optional<QUrl> expected;
    } cases[] = {
        {QStringLiteral("  https://collect.example.org/v1/feedback \n"),
         QUrl(QStringLiteral("https://collect.example.org/v1/feedback"))},
        {QStringLiteral("HTTPS://collect.example.org/"), QUrl(QStringLiteral("https://collect.example.org/"))},
        {QStringLiteral("http://collect.example.org/"), std::nullopt},
        {QStringLiteral("https:///no-host"), std::nullopt},
        {QStringLiteral("not a url"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        defaults.setValue(key, c.stored);
        // A value in the defaults decides even when unusable: the build's endpoint is not used then.
        EXPECT_EQ(FeedbackConfiguration::endpointURL(defaults, build), c.expected) << c.stored.toStdString();
    }
    defaults.setValue(key, QStringList{QStringLiteral("https://a.example"), QStringLiteral("https://b.example")});
    EXPECT_FALSE(FeedbackConfiguration::endpointURL(defaults, build).has_value());
    defaults.remove(key);
    EXPECT_EQ(FeedbackConfiguration::endpointURL(defaults, QStringLiteral("http://plain.example.com")), std::nullopt);
}

TEST(FeedbackConfigurationTest, RecipientFallsBackToTheBuiltInAddress)
{
    TemporaryDirectory folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
    const QString key = FeedbackConfiguration::emailKey;
    const QString builtIn = FeedbackConfiguration::builtInRecipient;

    EXPECT_EQ(FeedbackConfiguration::recipient(defaults, std::nullopt), builtIn);
    EXPECT_EQ(FeedbackConfiguration::recipient(defaults, QStringLiteral(" team@example.com\n")),
              QStringLiteral("team@example.com"));
    EXPECT_EQ(FeedbackConfiguration::recipient(defaults, QStringLiteral("nobody")), builtIn);

    defaults.setValue(key, QStringLiteral("  me@example.org "));
    EXPECT_EQ(FeedbackConfiguration::recipient(defaults, QStringLiteral("team@example.com")),
              QStringLiteral("me@example.org"));
    defaults.setValue(key, QStringLiteral("me at example"));
    EXPECT_EQ(FeedbackConfiguration::recipient(defaults, QStringLiteral("team@example.com")), builtIn);
    defaults.setValue(key, QStringList{QStringLiteral("me@example.org"), QStringLiteral("you@example.org")});
    EXPECT_EQ(FeedbackConfiguration::recipient(defaults, QStringLiteral("team@example.com")), builtIn);
}
