#include "Safety/SubmoduleModel.h"

#include "SafetyTestSupport.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

using Record = GitModulesParser::Record;
using Line = SubmoduleStatusParser::Line;

const QString kLowerOid = QStringLiteral("a").repeated(40);
const QString kUpperOid = QStringLiteral("0123456789ABCDEF").repeated(4); // a 64-digit id, capitals allowed

} // namespace

TEST(SubmoduleModelTest, StatesKeepTheirRawValuesAndTitles)
{
    EXPECT_EQ(submoduleStateFromRawValue(QStringLiteral("modified")), SubmoduleState::modified);
    EXPECT_EQ(submoduleStateFromRawValue(QStringLiteral("Modified")), std::nullopt);
    EXPECT_EQ(title(SubmoduleState::uninitialized), QStringLiteral("Not initialized"));
    EXPECT_EQ(title(SubmoduleState::modified), QStringLiteral("Different commit checked out"));
}

TEST(SubmoduleModelTest, ReadsGitmodulesListings)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QList<Record> expected;
    };
    const QList<Case> cases{
        {"empty", {}, {}},
        {"fields, a later value replacing an earlier one, capitals in the variable",
         nulTerminated({"submodule.lib.path\nlib", "submodule.lib.URL\nhttps://a", "submodule.lib.url\nhttps://b",
                  "submodule.lib.branch\nmain"}),
         {{QStringLiteral("lib"), QStringLiteral("lib"), QStringLiteral("https://b"), QStringLiteral("main")}}},
        {"a name with dots, a name with only another variable, foreign and nameless keys skipped",
         nulTerminated({"core.bare\nfalse", "submodule..path\nx", "submodule.a.b.path\nab", "submodule.only.active\ntrue"}),
         {{QStringLiteral("a.b"), QStringLiteral("ab"), std::nullopt, std::nullopt},
          {QStringLiteral("only"), std::nullopt, std::nullopt, std::nullopt}}},
        {"a path entry without a value is present and empty",
         nulTerminated({"submodule.e.path"}), {{QStringLiteral("e"), QString(), std::nullopt, std::nullopt}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GitModulesParser::parseConfigList(c.bytes), c.expected);
    }
}

TEST(SubmoduleModelTest, ReadsStatusLines)
{
    const QString text = QStringLiteral("-") + kLowerOid + QStringLiteral(" libs/one\n") +
                         QStringLiteral(" ") + kLowerOid + QStringLiteral(" two (v1.0-3-gabc)\r\n") +
                         QStringLiteral("+") + kUpperOid + QStringLiteral(" three (x) (heads/main)\n") +
                         QStringLiteral("U") + kLowerOid + QStringLiteral(" four)\n\n") +
                         QStringLiteral(" ") + kLowerOid.left(39) + QStringLiteral(" short\n") +
                         QStringLiteral(" ") + kLowerOid.left(39) + QStringLiteral("g bad\n") +
                         QStringLiteral(" ") + kLowerOid + QStringLiteral("\n");
    EXPECT_EQ(SubmoduleStatusParser::parse(text),
              (QList<Line>{{SubmoduleState::uninitialized, kLowerOid, QStringLiteral("libs/one"), std::nullopt},
                           {SubmoduleState::initialized, kLowerOid, QStringLiteral("two"), QStringLiteral("v1.0-3-gabc")},
                           {SubmoduleState::modified, kUpperOid, QStringLiteral("three (x)"), QStringLiteral("heads/main")},
                           {SubmoduleState::conflict, kLowerOid, QStringLiteral("four)"), std::nullopt}}));
    EXPECT_TRUE(SubmoduleStatusParser::parse(QString()).isEmpty());
}

TEST(SubmoduleModelTest, MergesRecordsWithStatus)
{
    const QList<Record> records{
        {QStringLiteral("lib"), QStringLiteral("vendor/lib"), QStringLiteral("https://user:secret@example.com/lib.git"),
         QStringLiteral("main")},
        {QStringLiteral("bare-name"), std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("gone"), QStringLiteral("gone"), QStringLiteral("../gone.git"), std::nullopt},
    };
    const QList<Line> status{
        {SubmoduleState::initialized, kUpperOid, QStringLiteral("vendor/lib"), std::nullopt},
        {SubmoduleState::modified, kLowerOid, QStringLiteral("vendor/lib"), QStringLiteral("v2")},
        {SubmoduleState::initialized, kLowerOid, QStringLiteral("bare-name"), std::nullopt},
        {SubmoduleState::conflict, kLowerOid, QStringLiteral("extra"), std::nullopt},
    };
    const QList<SubmoduleEntry> merged = SubmoduleStatusParser::merge(records, status);
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0], (SubmoduleEntry{QStringLiteral("lib"), QStringLiteral("vendor/lib"),
                                         QStringLiteral("https://***@example.com/lib.git"), QStringLiteral("main"),
                                         kLowerOid, SubmoduleState::modified, QStringLiteral("v2")}));
    EXPECT_EQ(merged[1].path, QStringLiteral("bare-name"));
    EXPECT_EQ(merged[1].state, SubmoduleState::initialized);
    EXPECT_EQ(merged[2].state, SubmoduleState::uninitialized);
    EXPECT_TRUE(merged[2].shortOID().isEmpty());
    EXPECT_FALSE(merged[2].canOpenAsRepository());
    EXPECT_EQ(merged[3], (SubmoduleEntry{QStringLiteral("extra"), QStringLiteral("extra"), QString(), std::nullopt, kLowerOid,
                                         SubmoduleState::conflict, std::nullopt}));
    EXPECT_EQ(merged[3].shortOID(), kLowerOid.left(8));
}
