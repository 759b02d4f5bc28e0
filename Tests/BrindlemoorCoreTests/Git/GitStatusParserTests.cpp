#include "Git/GitStatusParser.h"
#include "Platform/PathBytes.h"

#include "Support/TestEnvironment.h"
#include "Support/TestRepository.h"
#include "Support/QStringPrinter.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace brindlemoor {
[[maybe_unused]] static void PrintTo(const WorkingTreeEntry &entry, std::ostream *os)
{
    *os << '{' << encodePathBytes(entry.path).toStdString() << " <- "
        << (entry.originalPath ? encodePathBytes(*entry.originalPath).toStdString() : "-") << ' '
        << char(entry.indexStatus) << char(entry.worktreeStatus) << (entry.isConflicted ? " conflicted" : "")
        << (entry.isUntracked ? " untracked" : "") << '}';
}
} // namespace brindlemoor

namespace {

using Code = FileStatusCode;

WorkingTreeEntry change(const char *path, Code index, Code worktree)
{
    return {QString::fromUtf8(path), std::nullopt, index, worktree, false, false};
}

WorkingTreeEntry untracked(const QString &path)
{
    return {path, std::nullopt, Code::untracked, Code::untracked, false, true};
}

QByteArray readFixture(const QString &relative)
{
    QFile file(fixturesPath() + QLatin1Char('/') + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return file.readAll();
}

// Writes a file whose name is given as raw bytes, which need not be UTF-8.
void writeRawNamedFile(const QString &folder, const QByteArray &name, const QByteArray &content)
{
    const QByteArray path = encodePathBytes(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// A byte string literal with its NULs.
template <size_t N>
QByteArray z(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

QSet<QByteArray> nulSeparated(const QByteArray &bytes)
{
    QSet<QByteArray> items;
    for (const QByteArray &item : bytes.split('\0')) {
        if (!item.isEmpty())
            items.insert(item);
    }
    return items;
}

} // namespace

TEST(GitStatusParserTest, ParsesEveryKindOfRecordFromFixture)
{
    const RepositoryStatusSnapshot snapshot = GitStatusParser::parse(readFixture(QStringLiteral("Status/mixed-records.z")));

    EXPECT_EQ(snapshot.headOID, QStringLiteral("1f2e3d4c5b6a79881f2e3d4c5b6a79881f2e3d4c"));
    EXPECT_EQ(snapshot.branchName, QStringLiteral("feature/x"));
    EXPECT_EQ(snapshot.upstreamName, QStringLiteral("origin/feature/x"));
    EXPECT_EQ(snapshot.aheadCount, 3);
    EXPECT_EQ(snapshot.behindCount, 2);
    EXPECT_FALSE(snapshot.operation.has_value());

    WorkingTreeEntry renamed = change("renamed/new name.txt", Code::renamed, Code::unmodified);
    renamed.originalPath = QStringLiteral("? not an untracked record.txt");
    WorkingTreeEntry conflicted = change("both changed.txt", Code::unmerged, Code::unmerged);
    conflicted.isConflicted = true;
    const QList<WorkingTreeEntry> expected{
        change("staged only.txt", Code::modified, Code::unmodified),
        change("src/unstaged.c", Code::unmodified, Code::modified),
        renamed,
        conflicted,
        untracked(decodePathBytes("build/untracked \xe9.txt")),
        change("last without terminator.txt", Code::unmodified, Code::modified),
    };
    EXPECT_EQ(snapshot.entries, expected);
    EXPECT_EQ(snapshot.dirtyCount(), 6);
    EXPECT_TRUE(snapshot.hasConflicts());
    EXPECT_EQ(snapshot.conflictedEntries(), QList<WorkingTreeEntry>{conflicted});
    EXPECT_EQ(snapshot.stagedEntries(), (QList<WorkingTreeEntry>{expected[0], renamed}));
    EXPECT_EQ(snapshot.unstagedEntries(), (QList<WorkingTreeEntry>{expected[1], conflicted, expected[4], expected[5]}));
    EXPECT_EQ(encodePathBytes(snapshot.entries[4].path), QByteArray("build/untracked \xe9.txt"));
}

TEST(GitStatusParserTest, ReadsBranchHeaders)
{
    struct HeaderCase {
        QByteArray input;
        std::optional<QString> head;
        std::optional<QString> branch;
        qint64 ahead;
        qint64 behind;
    };
    const HeaderCase cases[] = {
        {z("# branch.oid (initial)\0# branch.head main\0"), std::nullopt, QStringLiteral("main"), 0, 0},
        {z("# branch.oid abc\0# branch.head (detached)\0"), QStringLiteral("abc"), std::nullopt, 0, 0},
        {"# branch.ab +3 -2", std::nullopt, std::nullopt, 3, 2},
        {"#  branch.ab   +10   -0  ", std::nullopt, std::nullopt, 10, 0}, // runs of spaces are one separator
        {"# branch.ab +3", std::nullopt, std::nullopt, 0, 0},
        {"# branch.ab +x -", std::nullopt, std::nullopt, 0, 0},
        {"# branch.ab ++4 --5", std::nullopt, std::nullopt, 4, -5},
        {"# branch.ab +99999999999999999999 -1", std::nullopt, std::nullopt, 0, 1},
        {"# branch.oid", std::nullopt, std::nullopt, 0, 0},
        {"# stash 3", std::nullopt, std::nullopt, 0, 0},
        {"#branch.head main", std::nullopt, std::nullopt, 0, 0},
    };
    for (const HeaderCase &testCase : cases) {
        SCOPED_TRACE(testCase.input.toStdString());
        const RepositoryStatusSnapshot snapshot = GitStatusParser::parse(testCase.input);
        EXPECT_EQ(snapshot.headOID, testCase.head);
        EXPECT_EQ(snapshot.isUnbornHEAD(), !testCase.head.has_value());
        EXPECT_EQ(snapshot.branchName, testCase.branch);
        EXPECT_EQ(snapshot.aheadCount, testCase.ahead);
        EXPECT_EQ(snapshot.behindCount, testCase.behind);
        EXPECT_TRUE(snapshot.entries.isEmpty());
    }
}

TEST(GitStatusParserTest, SkipsMalformedRecordsAndKeepsRenameSourcesTogether)
{
    const QByteArray ids = "100644 100644 100644 a b";
    WorkingTreeEntry renameAtEnd = change("new", Code::renamed, Code::unmodified);
    WorkingTreeEntry copied = change("copy", Code::copied, Code::unmodified);
    copied.originalPath = QStringLiteral("1 .M N... 100644 100644 100644 a b origin");
    WorkingTreeEntry oddLetters = change("odd letters", Code::modified, Code::modified);
    struct RecordCase {
        const char *name;
        QByteArray input;
        QList<WorkingTreeEntry> expected;
    };
    const RecordCase cases[] = {
        {"path with spaces and a tab", "1 .M N... " + ids + " a  b\tc ", {change("a  b\tc ", Code::unmodified, Code::modified)}},
        {"unknown letters read as modified", "1 XZ N... " + ids + " odd letters", {oddLetters}},
        {"one-letter status", "1 M N... " + ids + " p", {}},
        {"too few fields", "1 .M N... 100644 p", {}},
        {"rename source looks like a record", "2 C. N... " + ids + z(" C75 copy\0") + copied.originalPath->toUtf8(),
         {copied}},
        {"rename without source", "2 R. N... " + ids + " R100 new", {renameAtEnd}},
        {"malformed rename still consumes its source", z("2 R. N... short\0? source\0? kept"),
         {untracked(QStringLiteral("kept"))}},
        {"empty pieces are dropped", z("\0\0? a\0\0\0? b\0"),
         {untracked(QStringLiteral("a")), untracked(QStringLiteral("b"))}},
        {"ignored and unknown records", z("! ignored\0x what\0?no-space\0"), {}},
        {"empty input", "", {}},
    };
    for (const RecordCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(GitStatusParser::parse(testCase.input).entries, testCase.expected);
    }
}

TEST(GitStatusParserTest, StagedAndUnstagedFollowTheStatusPair)
{
    struct PairCase {
        const char *pair;
        bool staged;
        bool unstaged;
    };
    const PairCase cases[] = {
        {"M.", true, false}, {".M", false, true}, {"MM", true, true}, {"A.", true, false},
        {"D.", true, false}, {".D", false, true}, {"..", false, false}, {"!.", false, false},
    };
    for (const PairCase &testCase : cases) {
        SCOPED_TRACE(testCase.pair);
        const QByteArray record = QByteArray("1 ") + testCase.pair + " N... 100644 100644 100644 a b p";
        const auto entries = GitStatusParser::parse(record).entries;
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].hasStagedChanges(), testCase.staged);
        EXPECT_EQ(entries[0].hasUnstagedChanges(), testCase.unstaged);
    }
    const auto unmerged = GitStatusParser::parse("u AA N... 100644 100644 100644 100644 a b c p").entries;
    ASSERT_EQ(unmerged.size(), 1);
    EXPECT_TRUE(unmerged[0].isConflicted);
    EXPECT_FALSE(unmerged[0].hasStagedChanges()); // "A" in the index, but a conflict is never staged
    EXPECT_TRUE(unmerged[0].hasUnstagedChanges());
    const auto fresh = GitStatusParser::parse("? new").entries;
    EXPECT_FALSE(fresh[0].hasStagedChanges());
    EXPECT_TRUE(fresh[0].hasUnstagedChanges());
}

TEST(GitStatusParserTest, StatusCodesFromCharacters)
{
    const char known[] = ".MTADRCU?!";
    ASSERT_EQ(allFileStatusCodes().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const QChar c = QLatin1Char(known[i]);
        EXPECT_EQ(rawValue(allFileStatusCodes()[i]), c);
        EXPECT_EQ(fileStatusCodeFromRawValue(c), allFileStatusCodes()[i]);
        EXPECT_EQ(fileStatusCodeFromRawChar(c), allFileStatusCodes()[i]);
    }
    for (const QChar c : {QChar(u'X'), QChar(u'm'), QChar(u' '), QChar(u'\u00e9')}) {
        EXPECT_FALSE(fileStatusCodeFromRawValue(c).has_value());
        EXPECT_EQ(fileStatusCodeFromRawChar(c), Code::modified);
    }
}

TEST(GitStatusParserTest, RealStatusKeepsEveryPathAsGitsOwnBytes)
{
    TestRepository repo = TestRepository::init();
    const QByteArray strayTracked = "caf\xe9.txt";
    const QByteArray strayUntracked = "\xff raw.bin";
    for (const char *name : {"staged.txt", "both.txt", "unstaged.txt", "old name.txt", "tab\there.txt", "new\nline.txt"})
        repo.writeFile(QString::fromUtf8(name), "one\n");
    writeRawNamedFile(repo.path(), strayTracked, "one\n");
    repo.commitAll(QStringLiteral("initial"));
    repo.makeMergeConflict(QStringLiteral("conflict.txt"));

    repo.writeFile(QStringLiteral("staged.txt"), "two\n");
    repo.writeFile(QStringLiteral("both.txt"), "two\n");
    repo.git({QStringLiteral("add"), QStringLiteral("staged.txt"), QStringLiteral("both.txt")});
    repo.writeFile(QStringLiteral("both.txt"), "three\n");
    for (const char *name : {"unstaged.txt", "tab\there.txt", "new\nline.txt"})
        repo.writeFile(QString::fromUtf8(name), "changed\n");
    writeRawNamedFile(repo.path(), strayTracked, "changed\n");
    repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
    repo.writeFile(QStringLiteral("dir/sub/untracked file.txt"), "u\n");
    writeRawNamedFile(repo.path(), strayUntracked, "u\n");

    const QByteArray output =
        repo.git({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("status"),
                  QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"), QStringLiteral("--untracked-files=all"),
                  QStringLiteral("-z")});
    const RepositoryStatusSnapshot snapshot = GitStatusParser::parse(output, repo.gitDir());

    EXPECT_EQ(snapshot.headOID, repo.headOid());
    EXPECT_EQ(snapshot.branchName, repo.currentBranch());
    ASSERT_TRUE(snapshot.operation.has_value());
    EXPECT_EQ(snapshot.operation->kind, RepositoryOperationKind::merge);

    QHash<QByteArray, WorkingTreeEntry> byPath;
    for (const WorkingTreeEntry &entry : snapshot.entries)
        byPath.insert(encodePathBytes(entry.path), entry);
    ASSERT_EQ(byPath.size(), 10) << output.toStdString();

    struct Expected {
        QByteArray path;
        Code index;
        Code worktree;
    };
    const Expected expected[] = {
        {"staged.txt", Code::modified, Code::unmodified},   {"both.txt", Code::modified, Code::modified},
        {"unstaged.txt", Code::unmodified, Code::modified}, {"tab\there.txt", Code::unmodified, Code::modified},
        {"new\nline.txt", Code::unmodified, Code::modified}, {strayTracked, Code::unmodified, Code::modified},
        {"new name.txt", Code::renamed, Code::unmodified},  {"conflict.txt", Code::unmerged, Code::unmerged},
        {"dir/sub/untracked file.txt", Code::untracked, Code::untracked},
        {strayUntracked, Code::untracked, Code::untracked},
    };
    for (const Expected &row : expected) {
        SCOPED_TRACE(row.path.toStdString());
        ASSERT_TRUE(byPath.contains(row.path));
        EXPECT_EQ(byPath[row.path].indexStatus, row.index);
        EXPECT_EQ(byPath[row.path].worktreeStatus, row.worktree);
    }
    EXPECT_EQ(byPath["new name.txt"].originalPath, QStringLiteral("old name.txt"));
    EXPECT_TRUE(byPath["conflict.txt"].isConflicted);
    EXPECT_TRUE(holdsStrayBytes(byPath[strayTracked].path));

    // Decoded then encoded, every path is byte for byte one that git itself lists.
    const QSet<QByteArray> known =
        nulSeparated(repo.git({QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--cached"),
                               QStringLiteral("--others"), QStringLiteral("--exclude-standard")}));
    const QSet<QByteArray> inHead = nulSeparated(repo.git(
        {QStringLiteral("ls-tree"), QStringLiteral("-z"), QStringLiteral("-r"), QStringLiteral("--name-only"),
         QStringLiteral("HEAD")}));
    for (const WorkingTreeEntry &entry : snapshot.entries) {
        EXPECT_TRUE(known.contains(encodePathBytes(entry.path))) << encodePathBytes(entry.path).toStdString();
        if (entry.originalPath) {
            EXPECT_TRUE(inHead.contains(encodePathBytes(*entry.originalPath)));
        }
    }
}
