/*
 * Saves and loads the preferences record through UserDefaults and checks what happens when the
 * record is missing, broken, of the wrong kind or impossible to encode. In each of these cases
 * load() still returns usable preferences and does not throw. The fixture tests work on a file in
 * a temporary folder. The suite test writes to the standard and suite files themselves and has to
 * clean up after itself.
 */
#include "Preferences/AppPreferencesPersistence.h"

#include "Platform/BrindlemoorLog.h"
#include "Platform/LogStore.h"
#include "Support/TemporaryDirectory.h"

#include <QDateTime>

#include <QFile>

#include <limits>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

class AppPreferencesPersistenceTest : public ::testing::Test {
protected:
    // The order of the members matters: defaults takes its path from folder, and persistence is
    // built on defaults.
    test::TemporaryDirectory folder{QStringLiteral("preferences")};
    UserDefaults defaults{folder.filePath(QStringLiteral("Brindlemoor.conf"))};
    AppPreferencesPersistence persistence{defaults};
};

TEST_F(AppPreferencesPersistenceTest, NothingStoredGivesTheDefaults)
{
    EXPECT_EQ(persistence.load(), AppPreferences::makeDefault());
    // Loading must not create the file.
    EXPECT_FALSE(QFile::exists(defaults.filePath()));
}

TEST_F(AppPreferencesPersistenceTest, SavedRecordLoadsBackEqual)
{
    AppPreferences preferences = AppPreferences::makeDefault();
    // The comma, semicolon, quotes, leading "@" and final backslash mean something in the settings
    // file or in JSON, so each of them must be escaped to come back unchanged.
    preferences.terminalApplication = QStringLiteral("Ghostty, with comma; and \"quotes\"");
    preferences.defaultCloneDirectory = QStringLiteral("/home/ada/Проекты/clones");
    preferences.customAICommand = QStringLiteral("@tool\nsecond line\\");
    preferences.appearanceMode = AppAppearanceMode::dark;
    persistence.save(preferences);

    EXPECT_EQ(persistence.load(), preferences);
    // Another instance on the same file, as a helper program would open it, sees the same record.
    EXPECT_EQ(AppPreferencesPersistence(UserDefaults(defaults.filePath())).load(), preferences);
    // The value is the JSON text itself.
    const std::optional<QString> stored = defaults.string(AppPreferencesPersistence::key);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->toUtf8(), preferences.toJsonData());
}

TEST_F(AppPreferencesPersistenceTest, UndecodableRecordIsBackedUpAndLeftInPlace)
{
    // Only tabWidth is wrong, but one bad member fails the whole record: load() gives the plain
    // defaults and does not keep "Kitty".
    const QString broken = QStringLiteral(R"({"tabWidth": "wide", "terminalApplication": "Kitty"})");
    defaults.setValue(AppPreferencesPersistence::key, broken);

    // One second of slack, so that the entry logged by the next call falls within the range that
    // is read.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(persistence.load(), AppPreferences::makeDefault());
    bool logged = false;
    for (const LogRecord &record : LogStore::shared().read(before, 100)) {
        // Stays true once an entry matched. The entry must name both the backup key and the member
        // that failed, so that a user can find the old record and the reason.
        logged = logged
            || (record.category == BrindlemoorLog::rawValue(BrindlemoorLog::Category::ui) && record.level == "error"
                && record.message.contains(AppPreferencesPersistence::backupKey)
                && record.message.contains(QStringLiteral("tabWidth")));
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(defaults.string(AppPreferencesPersistence::key), broken);
    EXPECT_EQ(defaults.string(AppPreferencesPersistence::backupKey), broken);

    // The backup outlives the next save, which replaces the broken record.
    persistence.save(AppPreferences::makeDefault());
    EXPECT_EQ(defaults.string(AppPreferencesPersistence::backupKey), broken);
    EXPECT_EQ(persistence.load(), AppPreferences::makeDefault());
}

TEST_F(AppPreferencesPersistenceTest, StoredValueThatIsNoDataGivesTheDefaults)
{
    defaults.setValue(AppPreferencesPersistence::key, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(persistence.load(), AppPreferences::makeDefault());
    // A list has no text or bytes to decode, so nothing is backed up either.
    EXPECT_FALSE(defaults.contains(AppPreferencesPersistence::backupKey));
}

TEST_F(AppPreferencesPersistenceTest, RecordThatCannotBeEncodedWritesNothing)
{
    AppPreferences first = AppPreferences::makeDefault();
    first.tabWidth = 8;
    persistence.save(first);

    AppPreferences unencodable = first;
    // JSON has no number for infinity, so encoding fails. save() must encode before it touches the
    // file, or the earlier record would be lost. It reports no exception to the caller.
    unencodable.diffFontSize = std::numeric_limits<double>::infinity();
    persistence.save(unencodable);
    EXPECT_EQ(persistence.load(), first);
}

TEST(AppPreferencesPersistenceSuiteTest, SuitesLiveBesideTheStandardFile)
{
    AppPreferences preferences = AppPreferences::makeDefault();
    preferences.tabWidth = 3;
    AppPreferencesPersistence suite(QStringLiteral("brindlemoor-suite-test"));
    EXPECT_EQ(suite.suiteName(), QStringLiteral("brindlemoor-suite-test"));
    suite.save(preferences);
    const std::optional<QString> suitePath = UserDefaults::suiteFilePath(QStringLiteral("brindlemoor-suite-test"));
    ASSERT_TRUE(suitePath.has_value());
    EXPECT_TRUE(UserDefaults(*suitePath).contains(AppPreferencesPersistence::key));
    // Holds only if the standard file has no record yet, which is why the record written below is
    // removed again at the end.
    EXPECT_FALSE(UserDefaults::standard().contains(AppPreferencesPersistence::key));
    EXPECT_EQ(suite.load(), preferences);

    // A name that cannot be a suite falls back to the standard domain.
    AppPreferencesPersistence unusable(QStringLiteral("../escape"));
    unusable.save(preferences);
    EXPECT_TRUE(UserDefaults::standard().contains(AppPreferencesPersistence::key));
    EXPECT_EQ(AppPreferencesPersistence().load(), preferences);
    // The two files lie in the configuration folder that all tests of the process share, so what
    // is left here would reach later tests and runs.
    UserDefaults::standard().remove(AppPreferencesPersistence::key);
    QFile::remove(*suitePath);
}

} // namespace
} // namespace brindlemoor
