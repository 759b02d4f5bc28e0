/*
 * Exercises log categories, message composition, the on-disk log store and the application's data
 * and temporary folders. Messages go from a category's logger through composition into the
 * process-wide store, and are then checked both as raw JSON lines and through the store's own
 * reader. Tests of the store alone build their own instance on a temporary folder and append
 * records directly. The shared store's folder, environment variables and the umask belong to the
 * whole process, so a test that changes one puts the old value back, mostly through scope guards.
 * The folder tests check path, mode, owner and link handling on a real file system.
 */
#include "Platform/AppPaths.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/LogStore.h"

#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace brindlemoor;
using brindlemoor::test::TemporaryDirectory;

namespace {

// Sets (or, with a null value, unsets) an environment variable for one scope.
class ScopedEnvironment final {
public:
    // The initialisers read the old state before the body overwrites it. That order is what lets
    // the destructor put the variable back.
    ScopedEnvironment(const char *name, const QString &value)
        : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // Null and empty differ here: QString() removes the variable, while an empty but non-null
        // string sets it to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    // A copy would restore the variable a second time, possibly after another guard had set it.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    // Guards in one scope are undone in reverse order, so two guards on the same variable would
    // still end at the outermost old value.
    ~ScopedEnvironment()
    {
        if (m_hadValue)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char *m_name;
    // qgetenv returns an empty array both for an unset variable and for one set to nothing, so
    // this flag is needed to tell the two apart when restoring.
    bool m_hadValue;
    QByteArray m_old;
};

// Points the process-wide store at a fresh folder for one test.
class SharedLogStoreFolder final {
public:
    // m_previous is declared before m_folder and so is read first. The body runs once both members
    // exist, when the new folder's path is valid.
    SharedLogStoreFolder() : m_previous(LogStore::shared().directory()) { LogStore::shared().setDirectory(m_folder.path()); }
    SharedLogStoreFolder(const SharedLogStoreFolder &) = delete;
    SharedLogStoreFolder &operator=(const SharedLogStoreFolder &) = delete;
    // A destructor body runs before its members are destroyed, so the shared store has left
    // m_folder by the time that folder object goes away.
    ~SharedLogStoreFolder() { LogStore::shared().setDirectory(m_previous); }

    [[nodiscard]] QString filePath() const { return m_folder.filePath(LogStore::fileName); }

private:
    QString m_previous;
    TemporaryDirectory m_folder{QStringLiteral("log")};
};

// Subsystem, category and level are fixed, so records differ only in time, message and process id,
// the values the reading tests filter or compare.
LogRecord recordAt(const QDateTime &time, const QString &message, qint64 processId = 1)
{
    return {time, QStringLiteral("de.copperwillow.brindlemoor"), QStringLiteral("git"), QStringLiteral("notice"),
            message, processId};
}

// QDateTime holds whole milliseconds, the same precision as the time text in a log line, so a time
// that was written and read back can still compare equal.
QDateTime nowMs()
{
    return QDateTime::currentDateTimeUtc();
}

// Uses lstat so that a symbolic link is reported as itself and not as its target. The mask keeps
// the setuid, setgid and sticky bits too, so a check for 0700 also requires those to be clear. A
// failed call gives -1, which no real mode can equal.
int fileMode(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

TEST(BrindlemoorLogTest, CategoriesAndLoggers)
{
    using Category = BrindlemoorLog::Category;
    EXPECT_STREQ(BrindlemoorLog::subsystem, "de.copperwillow.brindlemoor");
    // The order is part of the check, since allCases() is compared as a whole array.
    const std::array<Category, 4> expected{Category::git, Category::undo, Category::ui, Category::updates};
    EXPECT_EQ(BrindlemoorLog::allCases(), expected);
    const char *raw[] = {"git", "undo", "ui", "updates"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(BrindlemoorLog::rawValue(expected[i]), raw[i]);
        EXPECT_EQ(BrindlemoorLog::categoryFromRawValue(raw[i]), expected[i]);
        EXPECT_EQ(BrindlemoorLog::logger(expected[i]).category(), raw[i]);
    }
    // Matching is exact: other case, an empty name, a trailing blank and a mere prefix of
    // "updates" each give no category.
    for (const char *other : {"Git", "", "git ", "update"})
        EXPECT_EQ(BrindlemoorLog::categoryFromRawValue(other), std::nullopt) << other;
    // Compares addresses: looking a logger up by category must give the very object the named
    // accessor returns, not an equal copy.
    EXPECT_EQ(&BrindlemoorLog::logger(Category::git), &BrindlemoorLog::git());
    EXPECT_EQ(&BrindlemoorLog::logger(Category::updates), &BrindlemoorLog::updates());
}

TEST(BrindlemoorLogTest, ComposeMessageSubstitutesOnceAndHidesPrivateValues)
{
    const auto pub = LogValue::publicValue;
    const auto priv = LogValue::privateValue;
    // Placeholders are numbered from 1, so %1 takes the first list entry and %2 the second.
    EXPECT_EQ(BrindlemoorLog::composeMessage("%1 exited %2", {pub("git status"), pub("128")}), "git status exited 128");
    EXPECT_EQ(BrindlemoorLog::composeMessage("Undo failed: %1", {priv("/home/jane/secret")}), "Undo failed: <private>");
    // A value holding a placeholder is not expanded again; unknown placeholders stay.
    EXPECT_EQ(BrindlemoorLog::composeMessage("%1 and %2, %3 %", {pub("%2"), pub("b")}), "%2 and b, %3 %");
    // A percent sign without a digit after it is ordinary text, even when there are no values to
    // insert.
    EXPECT_EQ(BrindlemoorLog::composeMessage("100% done", {}), "100% done");
}

TEST(BrindlemoorLogTest, MessagesReachTheStoreAsJsonLines)
{
    SharedLogStoreFolder folder;
    // Taken before the first message, so it serves as a lower time bound that none of the four
    // records can fall below.
    const QDateTime before = nowMs();
    BrindlemoorLog::git().error("%1 exited %2", {LogValue::publicValue("git fetch"), LogValue::publicValue("1")});
    BrindlemoorLog::undo().error("Undo failed: %1", {LogValue::privateValue("token ghp_hidden in /home/jane")});
    BrindlemoorLog::updates().info("No update available");
    BrindlemoorLog::ui().notice("Feedback opened in mail client");

    QFile file(folder.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The last line ends in a newline too; without trimming, the split would give a fifth, empty
    // element.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_EQ(first.value("subsystem").toString(), "de.copperwillow.brindlemoor");
    EXPECT_EQ(first.value("category").toString(), "git");
    EXPECT_EQ(first.value("level").toString(), "error");
    EXPECT_EQ(first.value("message").toString(), "git fetch exited 1");
    // ISO 8601 in UTC with milliseconds.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                    .match(first.value("time").toString())
                    .hasMatch())
        << first.value("time").toString().toStdString();
    // Searches the raw bytes of the file, so a private value would be found in whichever field it
    // had leaked into.
    for (const QByteArray &line : lines)
        EXPECT_FALSE(line.contains("ghp_hidden")) << line.constData();

    // Filtering by this process's id also shows that the loggers stamp their records with it.
    const auto records = LogStore::shared().read(before, 10, ::getpid());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].message, "Undo failed: <private>");
    EXPECT_EQ(records[2].level, "info");
    EXPECT_EQ(records[3].level, "notice");
    EXPECT_EQ(records[3].category, "ui");
    EXPECT_GE(records[3].time, before);
    EXPECT_EQ(QFileInfo(folder.filePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST(LogStoreTest, ReadFiltersByTimeProcessAndCountOldestFirst)
{
    TemporaryDirectory folder(QStringLiteral("store"));
    LogStore store(folder.path());
    const QDateTime now = nowMs();
    // Appended in time order with one record from process 2 in the middle, so each filter below
    // removes a different part of the list.
    store.append(recordAt(now.addSecs(-7200), "two hours ago"));
    store.append(recordAt(now.addSecs(-60), "a minute ago"));
    store.append(recordAt(now.addSecs(-30), "other process", 2));
    store.append(recordAt(now.addSecs(-10), "ten seconds ago"));
    store.append(recordAt(now, "now"));

    auto messages = [](const std::vector<LogRecord> &records) {
        QStringList list;
        for (const LogRecord &record : records)
            list << record.message;
        return list;
    };
    // The bound lies 3600 s back, so the record from 7200 s ago drops out and the other four
    // remain.
    EXPECT_EQ(messages(store.read(now.addSecs(-3600), 300)),
              (QStringList{"a minute ago", "other process", "ten seconds ago", "now"}));
    // The count keeps the newest matches but still lists them oldest first: of four matches, the
    // last two are left.
    EXPECT_EQ(messages(store.read(now.addSecs(-3600), 2)), (QStringList{"ten seconds ago", "now"}));
    // Restricting to process 1 takes out "other process" and leaves the remaining three in order.
    EXPECT_EQ(messages(store.read(now.addSecs(-3600), 300, 1)), (QStringList{"a minute ago", "ten seconds ago", "now"}));
    EXPECT_TRUE(store.read(now.addSecs(-3600), 0).empty());
    // The record comes back as written.
    EXPECT_EQ(store.read(now, 1).front(), recordAt(now, "now"));
}

TEST(LogStoreTest, SkipsDamagedLinesAndNeverFailsTheWriter)
{
    TemporaryDirectory folder(QStringLiteral("store"));
    LogStore store(folder.path());
    const QDateTime now = nowMs();
    store.append(recordAt(now, "before"));
    {
        // The inner block closes the file, which flushes the damaged text to disk before the store
        // appends the next record.
        QFile file(folder.filePath(LogStore::fileName));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Three kinds of damage: text that is not JSON, valid JSON with an unreadable time, and an
        // object cut off in the middle. The final newline matters, because without it the "after"
        // record would join the broken line and be skipped with it.
        file.write("not json\n{\"time\":\"yesterday\",\"message\":\"x\"}\n{\"half\":\n");
    }
    store.append(recordAt(now, "after"));
    const auto records = store.read(now.addSecs(-1), 10);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "before");
    EXPECT_EQ(records[1].message, "after");

    // A folder that cannot exist (its parent is a file): the write is dropped quietly.
    QFile blocker(folder.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "plain-file" is a file, so no folder can be created below it. Neither append nor read may
    // throw, and reading gives an empty list.
    LogStore broken(folder.filePath("plain-file/Logs"));
    broken.append(recordAt(now, "lost"));
    EXPECT_TRUE(broken.read(now.addSecs(-1), 10).empty());
}

TEST(LogStoreTest, RotatesPastTheLimitKeepingThreeOlderFiles)
{
    TemporaryDirectory folder(QStringLiteral("store"));
    LogStore store(folder.path());
    const QDateTime now = nowMs();
    const QString padding(64 * 1024, QLatin1Char('p'));
    constexpr int kRecords = 200; // about 12.5 MiB: several rotations
    for (int i = 0; i < kRecords; ++i)
        store.append(recordAt(now, QString::number(i) + QLatin1Char(' ') + padding));

    const QString current = folder.filePath(LogStore::fileName);
    for (const QString &suffix : {QString(), QStringLiteral(".1"), QStringLiteral(".2"), QStringLiteral(".3")}) {
        ASSERT_TRUE(QFileInfo::exists(current + suffix)) << suffix.toStdString();
        // A file may pass the limit by about one record. One record here is 64 KiB of padding plus
        // its other fields, which 70 KiB covers.
        EXPECT_LE(QFileInfo(current + suffix).size(), LogStore::rotationBytes + 70 * 1024);
    }
    EXPECT_FALSE(QFileInfo::exists(current + ".4"));

    const auto records = store.read(now.addSecs(-1), 100000);
    ASSERT_FALSE(records.empty());
    // Having fewer records than were written shows that the oldest file was really dropped and not
    // kept under another name.
    EXPECT_LT(records.size(), static_cast<std::size_t>(kRecords));
    // Oldest first across the files, contiguous up to the newest record.
    const int firstKept = records.front().message.section(QLatin1Char(' '), 0, 0).toInt();
    // Each message starts with its index, so a record lost, repeated or out of order at the border
    // between two files breaks the sequence. If the first kept index were 40, position 3 would
    // have to hold 43.
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(records[i].message.section(QLatin1Char(' '), 0, 0).toInt(), firstKept + static_cast<int>(i));
    EXPECT_EQ(records.back().message.section(QLatin1Char(' '), 0, 0).toInt(), kRecords - 1);
}

TEST(LogStoreTest, ConcurrentWritersKeepLinesWhole)
{
    TemporaryDirectory folder(QStringLiteral("store"));
    LogStore store(folder.path());
    const QDateTime now = nowMs();
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while threads are already running.
        // The store and the time are shared by reference and outlive the threads, which are joined
        // below.
        writers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                store.append(recordAt(now, QStringLiteral("%1-%2 ").arg(t).arg(i) + QString(500, QLatin1Char('w'))));
        });
    }
    for (auto &writer : writers)
        writer.join();
    // 8 threads with 200 records each make 1600. The reader skips damaged lines, so two writes
    // mixed into one line would show up here as missing records.
    EXPECT_EQ(store.read(now.addSecs(-1), 100000).size(), 1600u);
}

TEST(AppPathsTest, ApplicationDataDirectoryFollowsXdgDataHome)
{
    TemporaryDirectory folder(QStringLiteral("data"));
    {
        // The "xdg" folder does not exist yet, so the call has to create the whole path and not
        // just its last part.
        ScopedEnvironment data("XDG_DATA_HOME", folder.filePath("xdg"));
        const QString path = AppPaths::applicationDataDirectory();
        EXPECT_EQ(path, folder.filePath("xdg/Brindlemoor"));
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(fileMode(path), 0700);
    }
    {
        // The XDG base directory rules accept only absolute paths, so the relative value counts as
        // unset and the default below HOME applies. HOME is redirected as well, which keeps the
        // test out of the real home folder.
        ScopedEnvironment data("XDG_DATA_HOME", QStringLiteral("relative/ignored"));
        ScopedEnvironment home("HOME", folder.filePath("home"));
        EXPECT_EQ(AppPaths::applicationDataDirectory(), folder.filePath("home/.local/share/Brindlemoor"));
    }
}

TEST(AppPathsTest, PrivateTemporaryDirectoryIsCreatedPrivateAndRefusedOtherwise)
{
    TemporaryDirectory folder(QStringLiteral("runtime"));
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path());
        // A restrictive umask must not leave the folder at 0600.
        const mode_t previous = ::umask(0177);
        // 0700 under a umask of 0177 leaves 0600, which lacks the owner's search bit. The umask
        // applies to the whole process, so it is put back before anything is checked.
        const QString path = AppPaths::privateTemporaryDirectory();
        ::umask(previous);
        EXPECT_EQ(path, folder.filePath("brindlemoor"));
        EXPECT_EQ(fileMode(path), 0700);
        EXPECT_EQ(AppPaths::privateTemporaryDirectory(), path); // an existing private folder is fine

        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        // Caught by hand instead of with EXPECT_THROW, because both the error's kind and the mode
        // named in its text are checked.
        try {
            (void)AppPaths::privateTemporaryDirectory();
            ADD_FAILURE() << "a 0755 folder was accepted";
        } catch (const AppPathsError &error) {
            EXPECT_EQ(error.kind(), AppPathsError::Kind::notPrivate);
            EXPECT_NE(std::string(error.what()).find("0755"), std::string::npos) << error.what();
        }
        // Back to a good mode, so that the owner alone can cause the next refusal.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);

        // Giving a folder to another user normally takes root, so an ordinary run skips this step.
        // The mode stays 0700 and only the owner is wrong.
        if (::getuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            EXPECT_THROW((void)AppPaths::privateTemporaryDirectory(), AppPathsError);
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
        }

        QDir(path).removeRecursively();
        // The link's target is itself a proper 0700 folder of this user, so a refusal can only
        // come from the path being a link.
        QDir().mkpath(folder.filePath("elsewhere"));
        ::chmod(QFile::encodeName(folder.filePath("elsewhere")).constData(), 0700);
        ASSERT_TRUE(QFile::link(folder.filePath("elsewhere"), path));
        EXPECT_THROW((void)AppPaths::privateTemporaryDirectory(), AppPathsError);
    }
    {
        // With no runtime folder set, TMPDIR is used. Several users may share that place, so the
        // folder name carries the user id: id 1000 gives "brindlemoor-1000".
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", QString());
        ScopedEnvironment temp("TMPDIR", folder.filePath("tmp"));
        QDir().mkpath(folder.filePath("tmp"));
        EXPECT_EQ(AppPaths::privateTemporaryDirectory(), folder.filePath(QStringLiteral("tmp/brindlemoor-%1").arg(::getuid())));
    }
    {
        // A runtime folder that is set but missing is an error; there is no quiet fallback to the
        // temporary folder.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.filePath("missing"));
        EXPECT_THROW((void)AppPaths::privateTemporaryDirectory(), AppPathsError);
    }
}
