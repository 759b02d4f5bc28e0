/*
 * Checks that git's worktree listing turns into WorktreeInfo records and that paths are tidied by
 * their text alone. Small builders make the expected records, and one table of listings runs
 * through both parse overloads, text with line feeds and bytes with NULs. A further test drives
 * real git in a temporary repository, with a line feed in one path and a byte that is not UTF-8 in
 * another. The last two tests hand standardizedPath dots, doubled slashes, stray bytes and
 * symbolic links directly.
 */
#include "Git/WorktreeParser.h"
#include "Platform/FilePaths.h"
#include "Platform/PathBytes.h"

#include "Support/TestEnvironment.h"
#include "Support/TestRepository.h"
#include "Support/QStringPrinter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace brindlemoor {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// WorktreeInfo; elsewhere a failed comparison would not use it. A missing head or branch prints as
// "-", which keeps it apart from an empty string.
[[maybe_unused]] static void PrintTo(const WorktreeInfo &info, std::ostream *os)
{
    *os << '{' << info.path.toStdString() << ' ' << info.headOID.value_or(QStringLiteral("-")).toStdString() << ' '
        << info.branchRef.value_or(QStringLiteral("-")).toStdString() << (info.isBare ? " bare" : "")
        << (info.isDetached ? " detached" : "") << (info.isLocked ? " locked" : "") << '}';
}
} // namespace brindlemoor

namespace {

// Leaves the three flags at the struct's own defaults; a case that needs them set wraps the result
// in flagged().
WorktreeInfo worktree(const char *path, std::optional<QString> head, std::optional<QString> branch)
{
    WorktreeInfo info;
    info.path = QString::fromUtf8(path);
    info.headOID = std::move(head);
    info.branchRef = std::move(branch);
    return info;
}

// Works on its own copy, so a record passed in by name stays as it was. The three bools are easy
// to swap: bare, detached, locked.
WorktreeInfo flagged(WorktreeInfo info, bool bare, bool detached, bool locked)
{
    info.isBare = bare;
    info.isDetached = detached;
    info.isLocked = locked;
    return info;
}

} // namespace

TEST(WorktreeParserTest, ParsesListingsInBothForms)
{
    struct ListingCase {
        const char *name;
        QByteArray lines; // the newline form; the NUL form is the same with every line feed a NUL
        QList<WorktreeInfo> expected;
    };
    const WorktreeInfo mainTree = worktree("/repo", QStringLiteral("aaa"), QStringLiteral("refs/heads/main"));
    const WorktreeInfo linked = worktree("/wt/feature", QStringLiteral("bbb"), QStringLiteral("refs/heads/feature"));
    // A record ends at a blank line or at the end of the input, and is kept if it has a path by
    // then. So "\nHEAD x\n\nworktree /p\n" gives one record: the blank lines find no path and
    // leave HEAD x in place, and /p then picks it up. In the same way HEAD h survives the change
    // from /one to /two.
    const ListingCase cases[] = {
        {"main and linked",
         "worktree /repo\nHEAD aaa\nbranch refs/heads/main\n\nworktree /wt/feature\nHEAD bbb\nbranch refs/heads/feature\n\n",
         {mainTree, linked}},
        {"no trailing blank line",
         "worktree /repo\nHEAD aaa\nbranch refs/heads/main\n\nworktree /wt/feature\nHEAD bbb\nbranch refs/heads/feature",
         {mainTree, linked}},
        {"bare, detached, locked with a reason, prunable",
         "worktree /srv/repo.git\nbare\n\nworktree /wt/d\nHEAD ccc\ndetached\nlocked on a usb stick\nprunable gone\n\n",
         {flagged(worktree("/srv/repo.git", std::nullopt, std::nullopt), true, false, false),
          flagged(worktree("/wt/d", QStringLiteral("ccc"), std::nullopt), false, true, true)}},
        {"dot components are standardised", "worktree /a/./b/../c/\nHEAD x\n", {worktree("/a/c", QStringLiteral("x"), std::nullopt)}},
        {"blank lines without a path change nothing", "\nHEAD x\n\nworktree /p\n", {worktree("/p", QStringLiteral("x"), std::nullopt)}},
        {"a second worktree line replaces the path only", "worktree /one\nHEAD h\nworktree /two\n\n",
         {worktree("/two", QStringLiteral("h"), std::nullopt)}},
        {"no path, no record", "HEAD x\nbranch refs/heads/y\n", {}},
        {"empty", "", {}},
    };
    for (const ListingCase &testCase : cases) {
        // Adds the case name to each failure below, as both comparisons are shared by the whole
        // table.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WorktreeParser::parse(QString::fromUtf8(testCase.lines)), testCase.expected);
        // The replacement is made on a copy because the table is const. The view carries its
        // length, so the NULs inside do not cut the listing short.
        QByteArray nulForm = testCase.lines;
        nulForm.replace('\n', '\0');
        EXPECT_EQ(WorktreeParser::parse(QByteArrayView(nulForm)), testCase.expected);
    }
}

// Only the refs/heads/ prefix is dropped: refs/heads/topic/x becomes topic/x with its inner slash,
// while refs/remotes/o/x stays whole. With no branch at all the flags choose the text.
TEST(WorktreeParserTest, ShortBranchNames)
{
    EXPECT_EQ(worktree("/a", std::nullopt, QStringLiteral("refs/heads/topic/x")).shortBranchName(), QStringLiteral("topic/x"));
    EXPECT_EQ(worktree("/a", std::nullopt, QStringLiteral("refs/remotes/o/x")).shortBranchName(),
              QStringLiteral("refs/remotes/o/x"));
    EXPECT_EQ(flagged(worktree("/a", std::nullopt, std::nullopt), false, true, false).shortBranchName(),
              QStringLiteral("DETACHED"));
    EXPECT_EQ(flagged(worktree("/a", std::nullopt, std::nullopt), true, false, false).shortBranchName(),
              QStringLiteral("(bare)"));
}

TEST(WorktreeParserTest, RealListingWithLineFeedAndStrayByteInPaths)
{
    TestRepository repo = TestRepository::init();
    // `worktree add` below needs a commit to check out, so the repository cannot stay empty.
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("one"));
    TemporaryDirectory folder(QStringLiteral("worktrees"));
    // In the newline form this name would break into two lines, "line" and "feed"; the NUL form
    // read below keeps it whole.
    const QString oddPath = folder.filePath(QStringLiteral("line\nfeed"));
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"),
              QStringLiteral("odd"), oddPath});
    repo.git({QStringLiteral("worktree"), QStringLiteral("lock"), QStringLiteral("--reason"), QStringLiteral("kept"),
              oddPath});
    // Git takes the folder name from us as text, so the stray byte goes in by moving the folder.
    const QString strayPath = decodePathBytes(encodePathBytes(folder.path()) + "/caf\xe9");
    // Added under a plain name first and detached, so this tree has no branch and must come back
    // as DETACHED.
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
              folder.filePath(QStringLiteral("plain")), QStringLiteral("HEAD")});
    // Calls the C function with encoded bytes because a lone 0xE9 is not valid UTF-8 and must
    // reach the file system unchanged.
    ASSERT_EQ(::rename(encodePathBytes(folder.filePath(QStringLiteral("plain"))).constData(),
                       encodePathBytes(strayPath).constData()),
              0);
    // Git keeps a linked worktree's place in worktrees/<name>/gitdir; pointing it at the moved folder
    // is what `worktree repair` would do.
    QFile gitFile(QDir(repo.gitDir()).filePath(QStringLiteral("worktrees/plain/gitdir")));
    ASSERT_TRUE(gitFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    gitFile.write(encodePathBytes(strayPath) + "/.git\n");
    // Closing writes out QFile's buffer; git reads this file in the next command and could
    // otherwise find it empty.
    gitFile.close();

    const QList<WorktreeInfo> worktrees = WorktreeParser::parse(QByteArrayView(
        repo.git({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")})));
    // Fatal on a mismatch, since the lines below index into the list. Three are expected: the main
    // tree, the odd one and the stray one.
    ASSERT_EQ(worktrees.size(), 3);
    // Git lists the main worktree first, so it alone can be checked by position.
    EXPECT_EQ(worktrees[0].path, repo.path());
    EXPECT_EQ(worktrees[0].branchRef, QStringLiteral("refs/heads/") + repo.currentBranch());
    EXPECT_EQ(worktrees[0].headOID, repo.headOid());
    // Linked worktrees come in the order git reads its worktrees folder.
    const auto find = [&](const QString &path) {
        return std::find_if(worktrees.begin(), worktrees.end(), [&](const WorktreeInfo &w) { return w.path == path; });
    };
    const auto odd = find(oddPath);
    // An iterator at the end must not be dereferenced, hence a fatal check before its fields are
    // read.
    ASSERT_NE(odd, worktrees.end());
    EXPECT_EQ(odd->shortBranchName(), QStringLiteral("odd"));
    EXPECT_TRUE(odd->isLocked);
    const auto stray = find(strayPath);
    ASSERT_NE(stray, worktrees.end());
    // Compares bytes and not text, to show that 0xE9 survives decoding, parsing and encoding
    // again.
    EXPECT_EQ(encodePathBytes(stray->path), encodePathBytes(folder.path()) + "/caf\xe9");
    EXPECT_TRUE(stray->isDetached);
    EXPECT_FALSE(stray->isLocked);
    EXPECT_EQ(stray->shortBranchName(), QStringLiteral("DETACHED"));
}

// ".." removes the component before it and stops at the root, so /a/b/c/../../d becomes /a/d and
// /../../x becomes /x. Only "." and ".." themselves count as dots: "..." and "..b" are ordinary
// names.
TEST(FilePathsTest, StandardizesLexically)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/", "/"},
        {"/tmp/repo/", "/tmp/repo"},
        {"//tmp///repo//", "/tmp/repo"},
        {"/tmp/./repo/.", "/tmp/repo"},
        {"/tmp/a/../repo", "/tmp/repo"},
        {"/a/b/c/../../d", "/a/d"},
        {"/..", "/"},
        {"/../../x", "/x"},
        {"/a/..", "/"},
        {"/private/tmp/x", "/private/tmp/x"},
        {"/a/.../b", "/a/.../b"},
        {"/a/..b/.c", "/a/..b/.c"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(standardizedPath(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;

    // A relative path is placed under the current directory before its dots are resolved.
    EXPECT_EQ(standardizedPath(u"sub/../x"), QDir::currentPath() + QStringLiteral("/x"));
    // Stray bytes pass through untouched.
    const QString stray = decodePathBytes("/a/\xe9/../\xff/");
    // The ".." takes away the \xe9 component and the last slash goes too, leaving /a/ and the byte
    // 0xFF.
    EXPECT_EQ(encodePathBytes(standardizedPath(stray)), QByteArray("/a/\xff"));
}

TEST(FilePathsTest, LeavesSymbolicLinksUnresolved)
{
    TemporaryDirectory folder;
    QDir().mkpath(folder.filePath(QStringLiteral("real/inner")));
    // The link points two levels down on purpose. Had it pointed at a direct child of the folder,
    // link/.. would give the same answer whether or not the link was followed.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real/inner")), folder.filePath(QStringLiteral("link"))));
    const QString viaLink = folder.filePath(QStringLiteral("link/./"));
    EXPECT_EQ(standardizedPath(viaLink), folder.filePath(QStringLiteral("link")));
    // ".." is taken lexically: link/.. is the folder holding the link, not real/.
    EXPECT_EQ(standardizedPath(folder.filePath(QStringLiteral("link/.."))), folder.path());
}
