/*
 * Exercises the undo journal's storage on real temporary folders. A writer appends file contents
 * to a partial pack and renames it on finish; ranges of that pack are later copied out or restored
 * as files, links or absences. The remaining tests cover the helpers around it: fingerprints that
 * tell whether a path has changed, the expansion of folders into files, and the quoting of paths.
 */
#include "Git/GitCommandResult.h"
#include "Undo/JournalPack.h"
#include "Undo/UndoFileSystem.h"
#include "Undo/UndoManagerEngine.h"

#include "Support/FakeExecutable.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

// The marker keeps a missing file distinct from an empty one, which a plain empty result would
// not.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Hidden and System make dotfiles, broken links and special files show up too, so a leftover of
// those kinds cannot escape the comparison.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(JournalPackTest, AppendsGiveOffsetsLengthsAndHashesAndFinishRenames)
{
    TemporaryDirectory folder;
    writeWholeFile(folder.filePath(QStringLiteral("ten")), "0123456789");
    writeWholeFile(folder.filePath(QStringLiteral("five")), "abcde");
    // Left as if by an earlier run. Were its five bytes kept, the first append could not start at
    // offset 0.
    writeWholeFile(folder.filePath(QStringLiteral("id.pack.partial")), "stale");
    JournalPackWriter writer(folder.filePath(QStringLiteral("id.pack")));
    EXPECT_EQ(writer.partialPath(), folder.filePath(QStringLiteral("id.pack.partial")));
    EXPECT_FALSE(QFileInfo::exists(writer.partialPath())); // the stale partial is gone

    const JournalPackAppendResult first = writer.append(folder.filePath(QStringLiteral("ten")));
    const JournalPackAppendResult second = writer.append(folder.filePath(QStringLiteral("five")));
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(first.length, 10);
    EXPECT_EQ(first.sha256, hex("0123456789"));
    // Contents lie back to back, so the second offset is the first one's length.
    EXPECT_EQ(second.offset, 10);
    EXPECT_EQ(second.length, 5);
    writer.finish();
    // After finish() this must do nothing; the finished pack is read right below.
    writer.discardIfUnfinished();
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("id.pack"))), "0123456789abcde");
    EXPECT_FALSE(QFileInfo::exists(writer.partialPath()));

    // Bytes 10 to 14 of the pack are exactly the second file.
    copyJournalRange(writer.finalPath(), 10, 5, folder.filePath(QStringLiteral("out")), QStringLiteral("five"));
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("out"))), "abcde");
}

TEST(JournalPackTest, EmptyFilesAndNoFilesLeaveNoPackAndDiscardRemovesThePartial)
{
    TemporaryDirectory folder;
    writeWholeFile(folder.filePath(QStringLiteral("empty")), "");
    {
        // An append of zero bytes succeeds, yet finish() must not leave an empty pack behind.
        JournalPackWriter writer(folder.filePath(QStringLiteral("a.pack")));
        EXPECT_EQ(writer.append(folder.filePath(QStringLiteral("empty"))).length, 0);
        writer.finish();
    }
    {
        JournalPackWriter writer(folder.filePath(QStringLiteral("b.pack")));
        writer.finish();
    }
    {
        JournalPackWriter writer(folder.filePath(QStringLiteral("c.pack")));
        writer.append(folder.filePath(QStringLiteral("empty")));
        // The failed append throws and leaves the writer usable for the discard that follows.
        EXPECT_THROW(writer.append(folder.filePath(QStringLiteral("missing"))), UndoFileError);
        writer.discardIfUnfinished();
    }
    // Only the source file remains: none of the three writers left a pack or a partial one.
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("empty")});
    // A zero-length range never opens the pack.
    copyJournalRange(folder.filePath(QStringLiteral("none.pack")), 0, 0, folder.filePath(QStringLiteral("out")),
                     QStringLiteral("out"));
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("out"))), "");
}

TEST(JournalPackTest, RestoreOfFilesLinksAndAbsence)
{
    TemporaryDirectory folder;
    const QString root = folder.filePath(QStringLiteral("root"));
    QDir().mkpath(root);
    writeWholeFile(folder.filePath(QStringLiteral("p.pack")), "hello");
    const QString pack = folder.filePath(QStringLiteral("p.pack"));

    // The payload offset is left at its default here, so the restore reads from the start of the
    // pack.
    FileUndoSnapshot file;
    file.relativePath = QStringLiteral("deep/er/f.txt");
    file.existedBefore = true;
    file.originalPOSIXMode = 0600;
    file.payloadLength = 5;
    restoreFileSnapshot(file, root, pack, 0777); // parents are made
    EXPECT_EQ(readFile(root + QStringLiteral("/deep/er/f.txt")), "hello");
    struct stat attributes {};
    ::lstat(QFile::encodeName(root + QStringLiteral("/deep/er/f.txt")).constData(), &attributes);
    // The mask drops the file type bits and keeps the permissions. The result is the snapshot's
    // 0600, not the 0777 passed to the call.
    EXPECT_EQ(attributes.st_mode & 07777, 0600u);

    // A link in the way is replaced, its destination untouched.
    writeWholeFile(folder.filePath(QStringLiteral("target")), "keep");
    // Writing through this link would put "hello" into the target, so the link itself has to be
    // replaced.
    const QString linkPath = root + QStringLiteral("/l");
    ASSERT_EQ(::symlink(QFile::encodeName(folder.filePath(QStringLiteral("target"))).constData(),
                        QFile::encodeName(linkPath).constData()),
              0);
    file.relativePath = QStringLiteral("l");
    restoreFileSnapshot(file, root, pack, 0777);
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink());
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("target"))), "keep");

    // A file in the way of a link is replaced by the link.
    FileUndoSnapshot link;
    link.relativePath = QStringLiteral("l");
    link.existedBefore = true;
    link.isSymlink = true;
    // The destination need not exist, as the link is compared by its text and never followed.
    link.symlinkDestination = QStringLiteral("../dangling");
    restoreFileSnapshot(link, root, pack, 0777);
    EXPECT_EQ(undofs::readLinkText(linkPath), QStringLiteral("../dangling"));

    // existedBefore keeps its default, which makes the snapshot mean that nothing was at this
    // path, so restoring it removes the link.
    FileUndoSnapshot absent;
    absent.relativePath = QStringLiteral("l");
    restoreFileSnapshot(absent, root, pack, 0777);
    EXPECT_FALSE(undofs::itemAttributes(linkPath));
    restoreFileSnapshot(absent, root, pack, 0777); // nothing there: no error

    // Short or missing payloads: the target keeps its content and no temporary file stays.
    writeWholeFile(root + QStringLiteral("/short.txt"), "current");
    file.relativePath = QStringLiteral("short.txt");
    // Offset 2 plus length 5 needs 7 bytes, but the pack holds 5. The loop's second pack does not
    // exist at all; both cases must give the same message.
    file.payloadOffset = 2;
    for (const QString &packPath : {pack, folder.filePath(QStringLiteral("gone.pack"))}) {
        try {
            restoreFileSnapshot(file, root, packPath, 0777);
            ADD_FAILURE() << "restored from a short pack";
        } catch (const GitError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Missing journal payload for short.txt"));
        }
    }
    EXPECT_EQ(readFile(root + QStringLiteral("/short.txt")), "current");
    // A temporary file left beside the target would appear in this list, even under a hidden name.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("short.txt")});
}

TEST(JournalPackTest, FingerprintForms)
{
    TemporaryDirectory folder;
    writeWholeFile(folder.filePath(QStringLiteral("exact")), "1234");
    writeWholeFile(folder.filePath(QStringLiteral("over")), "12345");
    QDir().mkpath(folder.filePath(QStringLiteral("dir")));
    ::symlink("exact", QFile::encodeName(folder.filePath(QStringLiteral("link"))).constData());
    ::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo"))).constData(), 0600);

    // The last argument is the largest size that is still hashed, inclusive: 4 bytes give the
    // content hash, while 5 bytes give the form built from size and modification time.
    EXPECT_EQ(undofs::fingerprint(QStringLiteral("exact"), folder.path(), 4), hex("1234"));
    const auto large = undofs::fingerprint(QStringLiteral("over"), folder.path(), 4);
    ASSERT_TRUE(large);
    EXPECT_EQ(*large, undofs::largeFileFingerprint(*undofs::itemAttributes(folder.filePath(QStringLiteral("over")))));
    EXPECT_TRUE(large->startsWith(QStringLiteral("large:5:")));
    // The link's own text is the fingerprint, not the content of the file it points to.
    EXPECT_EQ(undofs::fingerprint(QStringLiteral("link"), folder.path(), 4), QStringLiteral("symlink:exact"));
    EXPECT_EQ(undofs::fingerprint(QStringLiteral("dir"), folder.path(), 4), QStringLiteral("directory"));
    // Opening a fifo for reading normally blocks until a writer comes, so it has to be recognised
    // without being read.
    EXPECT_EQ(undofs::fingerprint(QStringLiteral("fifo"), folder.path(), 4), QStringLiteral("special"));
    // A missing path gives no value, which keeps it apart from every kind of existing item.
    EXPECT_FALSE(undofs::fingerprint(QStringLiteral("missing"), folder.path(), 4));
    // A read that fails part-way (here at once: a folder opens but cannot be read) never passes for
    // the hash of what was read before the error.
    const auto unreadable = undofs::sha256HexOfFile(folder.filePath(QStringLiteral("dir")));
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->startsWith(QStringLiteral("unreadable"))) << unreadable->toStdString();

    struct stat attributes {};
    attributes.st_size = 300'000'000;
    attributes.st_mtim.tv_sec = 1'700'000'000;
    attributes.st_mtim.tv_nsec = 123'456'700;
    // The time is in microseconds, rounded to the nearest: 123,456,700 ns is 123,456.7 µs and
    // becomes 123457, where cutting off would give 123456.
    EXPECT_EQ(undofs::largeFileFingerprint(attributes), QStringLiteral("large:300000000:1700000000123457"));

    const QString shortHash = undofs::shortHash(QStringLiteral("refs/heads/main"));
    // The first 16 hex digits, which is 8 bytes, of the SHA-256 of the text.
    EXPECT_EQ(shortHash, hex("refs/heads/main").left(16));
}

TEST(JournalPackTest, ExpansionListsFilesAndLinksBelowFoldersOnce)
{
    TemporaryDirectory folder;
    writeWholeFile(folder.filePath(QStringLiteral("src/a.txt")), "a");
    writeWholeFile(folder.filePath(QStringLiteral("src/sub/b.txt")), "b");
    writeWholeFile(folder.filePath(QStringLiteral("src/.hidden")), "h");
    // The folder yields three files, src/a.txt is already among them, gone.txt is kept although it
    // does not exist, and "/" adds nothing: 3 + 1 = 4.
    const QStringList expanded = undofs::expandFilesRecursively(
        {QStringLiteral("src/"), QStringLiteral("src/a.txt"), QStringLiteral("gone.txt"), QStringLiteral("/")},
        folder.path());
    ASSERT_EQ(expanded.size(), 4);
    // Input order holds between arguments. The order of files within the folder is left open, so
    // those are checked with contains().
    EXPECT_EQ(expanded.last(), QStringLiteral("gone.txt"));
    EXPECT_TRUE(expanded.contains(QStringLiteral("src/a.txt")));
    EXPECT_TRUE(expanded.contains(QStringLiteral("src/sub/b.txt")));
    EXPECT_TRUE(expanded.contains(QStringLiteral("src/.hidden")));
}

TEST(JournalPackTest, IndexInfoQuoting)
{
    // Spaces and non-ASCII letters do not call for quoting. A double quote, backslash, tab or
    // newline puts the whole path in quotes, with that character escaped.
    const struct {
        QString path;
        QString quoted;
    } cases[] = {
        {QStringLiteral("plain name é.txt"), QStringLiteral("plain name é.txt")},
        {QStringLiteral("a\"b"), QStringLiteral("\"a\\\"b\"")},
        {QStringLiteral("a\\b"), QStringLiteral("\"a\\\\b\"")},
        {QStringLiteral("a\tb\nc"), QStringLiteral("\"a\\tb\\nc\"")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UndoManagerEngine::cQuoteIndexInfoPath(c.path), c.quoted) << c.path.toStdString();
}
