/*
 * Writes keys and values through UserDefaults and reads them back, mostly through a second
 * instance on the same file, so that the stored form is tested and not just one object's memory.
 * The fixture gives each test a file in a temporary folder. The last test is apart from it and
 * checks only how the paths of the standard file and of suites are built from XDG_CONFIG_HOME.
 */
#include "Platform/UserDefaults.h"

#include "Support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Must be declared before defaults, which takes its path from it: members are built in this
    // order and destroyed in reverse.
    test::TemporaryDirectory folder{QStringLiteral("defaults")};
    UserDefaults defaults{folder.filePath(QStringLiteral("nested/Brindlemoor.conf"))};
};

TEST_F(UserDefaultsTest, KeysRoundTripExactly)
{
    // Chosen to collide if the escaping were incomplete: "a/b" beside "a%2Fb" and "a\b", keys that
    // differ only in case, and "General/x", which resembles the INI format's own General section.
    const QStringList keys{
        QStringLiteral("de.brindlemoor.preferences.v1"),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral("a%2Fb"),
        QStringLiteral("a%b"),
        QStringLiteral("/leading"),
        QStringLiteral("trailing/"),
        QStringLiteral("a//b"),
        QStringLiteral("General/x"),
        QStringLiteral("with space = and ; semicolon"),
        QStringLiteral("Schlüssel ключ"),
        QStringLiteral("Case"),
        QStringLiteral("case"),
    };
    // Each value is the key's index, so two keys sharing one entry show as a wrong number: if
    // "Case" and "case" were one, "Case" would read 12 and not 11.
    for (qsizetype index = 0; index < keys.size(); ++index)
        defaults.setValue(keys.at(index), QString::number(index));

    const UserDefaults reopened(defaults.filePath());
    for (qsizetype index = 0; index < keys.size(); ++index) {
        SCOPED_TRACE(qPrintable(keys.at(index)));
        EXPECT_EQ(reopened.string(keys.at(index)), QString::number(index));
    }
    QStringList stored = reopened.allKeys();
    stored.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(stored, expected);
    // "a" is only the part of "a/b" before the slash, not a key that was stored.
    EXPECT_FALSE(reopened.contains(QStringLiteral("a")));
}

TEST_F(UserDefaultsTest, TextValuesRoundTrip)
{
    // Texts the INI format could take for something else: commas that separate lists, QSettings'
    // own "@ByteArray(" notation, outer blanks and line breaks.
    const QStringList values{
        QStringLiteral(R"({"a":[1,2],"b":"x, y; z","c":"\"quoted\""})"),
        QStringLiteral("@ByteArray(not really)"),
        QStringLiteral("  padded  "),
        QStringLiteral("line 1\nline 2\r\n\ttab"),
        QStringLiteral("Ünïcødé ✓ \U0001F600"),
        QString(),
        QStringLiteral("true"),
    };
    for (qsizetype index = 0; index < values.size(); ++index)
        defaults.setValue(QStringLiteral("value%1").arg(index), values.at(index));
    const UserDefaults reopened(defaults.filePath());
    for (qsizetype index = 0; index < values.size(); ++index) {
        SCOPED_TRACE(qPrintable(values.at(index)));
        // string() gives an optional, so even the null QString has to come back as a present,
        // empty text.
        EXPECT_EQ(reopened.string(QStringLiteral("value%1").arg(index)), values.at(index));
        EXPECT_EQ(reopened.data(QStringLiteral("value%1").arg(index)), values.at(index).toUtf8());
    }
    // The record keys stay readable in the file, for a person or another program.
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("value0="));
}

TEST_F(UserDefaultsTest, KindsOfValues)
{
    defaults.setValue(QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3));
    defaults.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(defaults.data(QStringLiteral("bytes")), QByteArray("\x00\x01\xff", 3));
    // The typed getters do not convert between these kinds. Bytes are no string and a list is no
    // data, so nullopt means either absent or of another kind.
    EXPECT_EQ(defaults.string(QStringLiteral("bytes")), std::nullopt);
    EXPECT_EQ(defaults.data(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(defaults.string(QStringLiteral("absent")), std::nullopt);
    EXPECT_FALSE(defaults.value(QStringLiteral("absent")).isValid());
}

TEST_F(UserDefaultsTest, RemoveAndTheEmptyKey)
{
    defaults.setValue(QStringLiteral("keep"), QStringLiteral("1"));
    defaults.setValue(QStringLiteral("a/b"), QStringLiteral("2"));
    defaults.remove(QStringLiteral("a/b"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("a/b")));

    // The empty key would address the whole file in QSettings: it must touch nothing.
    defaults.setValue(QString(), QStringLiteral("x"));
    defaults.remove(QString());
    EXPECT_FALSE(defaults.contains(QString()));
    EXPECT_EQ(defaults.string(QStringLiteral("keep")), QStringLiteral("1"));
}

TEST_F(UserDefaultsTest, InstancesOnOneFileSeeEachOthersWrites)
{
    // Opened before the first write, so each read below has to pick up a change made by the other
    // instance since.
    UserDefaults other(defaults.filePath());
    defaults.setValue(QStringLiteral("shared"), QStringLiteral("first"));
    EXPECT_EQ(other.string(QStringLiteral("shared")), QStringLiteral("first"));
    other.setValue(QStringLiteral("shared"), QStringLiteral("second"));
    EXPECT_EQ(defaults.string(QStringLiteral("shared")), QStringLiteral("second"));
}

TEST(UserDefaultsPathTest, StandardAndSuitePaths)
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The expected paths are built from this variable, so the test environment has to set it.
    ASSERT_FALSE(configHome.isEmpty());
    EXPECT_EQ(UserDefaults::standardFilePath(), configHome + QStringLiteral("/Brindlemoor/Brindlemoor.conf"));
    EXPECT_EQ(UserDefaults::suiteFilePath(QStringLiteral("tests")),
              configHome + QStringLiteral("/Brindlemoor/tests.conf"));
    // A suite name becomes a file name. One with a separator, or "..", could lead out of the
    // directory and gives no path.
    for (const QString &unusable : {QString(), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a\\b")})
        EXPECT_EQ(UserDefaults::suiteFilePath(unusable), std::nullopt) << qPrintable(unusable);
}

} // namespace
} // namespace brindlemoor
