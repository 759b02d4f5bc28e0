/*
 * Moves files and folders to a trash inside a temporary folder and checks the moved items, their
 * info records and the errors. The trash is found through XDG_DATA_HOME, so each test sets its
 * override before the first call to Trash. The override changes the whole process's environment
 * and lasts until the end of the test's scope.
 */
#include "Platform/PathBytes.h"
#include "Platform/Trash.h"

#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

using namespace brindlemoor;
using brindlemoor::test::TemporaryDirectory;

namespace {

// Points the home trash into a folder of the test's own for one scope.
class TrashHomeOverride final {
public:
    // The old value is taken in the initializer list, before the body overwrites the variable.
    explicit TrashHomeOverride(const QString &dataHome) : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    // A copy would put the old value back a second time, perhaps while another override is still
    // in force.
    TrashHomeOverride(const TrashHomeOverride &) = delete;
    TrashHomeOverride &operator=(const TrashHomeOverride &) = delete;
    ~TrashHomeOverride() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};

// A failed ASSERT here ends only this helper, not the calling test. The file is closed on return,
// so the content can be read or moved at once.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The marker text keeps a missing file apart from an empty one in a failed comparison.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(Trash, MovesItemsIntoTheHomeTrashWithTheirRecords)
{
    TemporaryDirectory folder(QStringLiteral("trash"));
    const TrashHomeOverride home(folder.filePath(QStringLiteral("data")));
    const QString trash = folder.filePath(QStringLiteral("data/Trash"));
    EXPECT_EQ(Trash::homeTrashDirectory(), trash);
    QDir().mkpath(folder.filePath(QStringLiteral("work/sub")));
    // The space and the percent sign are there for the record, where both must be escaped, while
    // the name in the files folder stays as it is.
    const QString first = folder.filePath(QStringLiteral("work/a b%.txt"));
    const QString second = folder.filePath(QStringLiteral("work/sub/a b%.txt"));
    write(first, "one");
    write(second, "two");

    EXPECT_EQ(Trash::moveToTrash(first), trash + QStringLiteral("/files/a b%.txt"));
    // The same name again gets a name of its own; folders go whole.
    EXPECT_EQ(Trash::moveToTrash(second), trash + QStringLiteral("/files/a b%.txt.2"));
    EXPECT_EQ(Trash::moveToTrash(folder.filePath(QStringLiteral("work/sub"))), trash + QStringLiteral("/files/sub"));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("work/sub"))));
    EXPECT_EQ(read(trash + QStringLiteral("/files/a b%.txt")), "one");
    EXPECT_EQ(read(trash + QStringLiteral("/files/a b%.txt.2")), "two");
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/sub")).isDir());

    const QByteArray record = read(trash + QStringLiteral("/info/a b%.txt.2.trashinfo"));
    // The dot does not match a line break, so the capture ends with the Path line.
    const QRegularExpression shape(QStringLiteral("^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"));
    const QRegularExpressionMatch match = shape.match(QString::fromUtf8(record));
    ASSERT_TRUE(match.hasMatch()) << record.toStdString();
    // The slash is excluded from the encoding, so the path keeps its separators: "/sub/a b%.txt"
    // becomes "/sub/a%20b%25.txt". The record holds the place the item came from, not its new name
    // with ".2".
    EXPECT_EQ(match.captured(1), QString::fromLatin1(QUrl::toPercentEncoding(second, "/")));
    EXPECT_TRUE(match.captured(1).endsWith(QStringLiteral("/sub/a%20b%25.txt")));
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/sub.trashinfo")));
}

TEST(Trash, AnItemThatCannotGoStaysWhereItIs)
{
    TemporaryDirectory folder(QStringLiteral("trash"));
    const TrashHomeOverride home(folder.filePath(QStringLiteral("data")));
    QDir().mkpath(folder.filePath(QStringLiteral("data")));
    // A file where the trash folder belongs: nothing can be made there.
    write(folder.filePath(QStringLiteral("data/Trash")), "not a folder");
    const QString item = folder.filePath(QStringLiteral("keep.txt"));
    write(item, "keep");
    const QString cwd = QDir::currentPath();
    // With the working directory here, a "files" folder made by mistake under a relative path
    // would land in this folder, where the check below looks for it.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    try {
        (void)Trash::moveToTrash(item);
        // Reached only when the call did not throw.
        ADD_FAILURE() << "moved";
    } catch (const TrashError &error) {
        EXPECT_EQ(error.path(), item);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Cannot move ") + item + QStringLiteral(" to the trash: ")))
            << error.description().toStdString();
    }
    // Goes back before the temporary folder ends, so that later tests do not run in a removed
    // directory.
    QDir::setCurrent(cwd);
    EXPECT_EQ(read(item), "keep");
    // Never to some folder of the same name elsewhere.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("files"))));

    EXPECT_THROW((void)Trash::moveToTrash(folder.filePath(QStringLiteral("missing"))), TrashError);
    EXPECT_THROW((void)Trash::moveToTrash(QStringLiteral("relative.txt")), TrashError);
}
