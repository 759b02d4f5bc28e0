#include "Git/GitCommandResult.h"
#include "Git/GitOutputParsers.h"
#include "Platform/PathBytes.h"

#include "TestRepository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace brindlemoor;
using namespace brindlemoor::GitOutputParsers;

namespace {

QByteArray nul(const char *text)
{
    // "|" stands for NUL in the fixtures below.
    QByteArray bytes(text);
    bytes.replace('|', '\0');
    return bytes;
}

} // namespace

TEST(GitOutputParsersTest, SplitNullTerminatedDropsEmptyPiecesAndKeepsStrayBytes)
{
    EXPECT_EQ(splitNullTerminated(nul("a||b")), (QStringList{"a", "b"}));
    EXPECT_EQ(splitNullTerminated(nul("a|b|")), (QStringList{"a", "b"}));
    EXPECT_EQ(splitNullTerminated(nul("a|tail")), (QStringList{"a", "tail"}));
    EXPECT_TRUE(splitNullTerminated(QByteArray()).isEmpty());
    EXPECT_TRUE(splitNullTerminated(nul("|")).isEmpty());
    // A file name that is not UTF-8 comes back to exactly its bytes, and shows U+FFFD.
    const QStringList pieces = splitNullTerminated(QByteArray("n\xff", 2));
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(encodePathBytes(pieces[0]), QByteArray("n\xff", 2));
    EXPECT_EQ(displayPath(pieces[0]), QStringLiteral("n\uFFFD"));
}

TEST(GitOutputParsersTest, NameStatusKeysRenamesByNewPathAndStopsAtMissingPaths)
{
    const NameStatusMap map = parseNameStatusZ(nul("R087|old.txt|new.txt|M|x.c|"));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value("new.txt"), (NameStatusEntry{"R", QStringLiteral("old.txt")}));
    EXPECT_EQ(map.value("x.c"), (NameStatusEntry{"M", std::nullopt}));

    const NameStatusMap cut = parseNameStatusZ(nul("M|a|D"));
    EXPECT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.value("a"), (NameStatusEntry{"M", std::nullopt}));

    EXPECT_EQ(parseNameStatusZ(nul("A|f|D|f|")).value("f").status, QStringLiteral("D")); // later wins
    EXPECT_TRUE(parseNameStatusZ(nul("C100|only-old|")).isEmpty());
}

TEST(GitOutputParsersTest, NumstatCombinesCountsWithTheStatusMap)
{
    struct Case {
        const char *name;
        QByteArray output;
        NameStatusMap map;
        QList<CommitFileStat> expected;
    };
    const NameStatusMap renamed{{"new", NameStatusEntry{"R", QStringLiteral("old")}}};
    const QList<Case> cases{
        {"plain", nul("3\t1\tsrc/a.c|"), {}, {{"src/a.c", std::nullopt, "M", 3, 1, false}}},
        {"binary", nul("-\t-\timg.png|"), {}, {{"img.png", std::nullopt, "M", 0, 0, true}}},
        {"rename with map", nul("5\t2\t|old|new|"), renamed, {{"new", QStringLiteral("old"), "R", 5, 2, false}}},
        {"rename without map", nul("5\t2\t|old|new|"), {}, {{"new", QStringLiteral("old"), "M", 5, 2, false}}},
        {"short token skipped", nul("5\t2|1\t0\tb|"), {}, {{"b", std::nullopt, "M", 1, 0, false}}},
        {"rename cut at the end", nul("5\t2\t|old|"), {}, {{"", std::nullopt, "M", 5, 2, false}}},
        {"map old path used", nul("1\t1\tc|"), {{"c", NameStatusEntry{"C", QStringLiteral("b")}}},
         {{"c", QStringLiteral("b"), "C", 1, 1, false}}},
        {"signed and odd counts", nul("+4\tx\tf|"), {}, {{"f", std::nullopt, "M", 4, 0, false}}},
        {"tab in the path", nul("1\t0\ttab\there.txt|"), {}, {{"tab\there.txt", std::nullopt, "M", 1, 0, false}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseNumstatZ(c.output, c.map), c.expected) << c.name;
}

TEST(GitOutputParsersTest, OptionSafeRefsAreTrimmedAndLeadingDashesRefused)
{
    EXPECT_EQ(validateOptionSafeRef(QStringLiteral(" main\n"), QStringLiteral("branch")),
              QStringLiteral("main"));
    const QList<std::pair<QString, QString>> refused{{"-f", "Invalid remote: '-f'."},
                                                     {"   ", "Invalid remote: '   '."},
                                                     {" --output=x", "Invalid remote: ' --output=x'."}};
    for (const auto &[value, text] : refused) {
        try {
            (void)validateOptionSafeRef(value, QStringLiteral("remote"));
            ADD_FAILURE() << "accepted " << value.toStdString();
        } catch (const GitError &error) {
            EXPECT_EQ(error.kind(), GitError::Kind::invalidBranchName);
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid Git branch name: '%1'.").arg(text));
        }
    }
}

TEST(GitOutputParsersTest, RemotesAndSubmodules)
{
    const QList<RemoteInfo> remotes = parseRemoteList(QStringLiteral(
        "origin\thttps://user:secret@example.com/r.git (fetch)\n"
        "origin\thttps://user:secret@example.com/r.git (push)\n"
        "mirror\t/srv/mirror.git (fetch)\n"
        "odd line without tab\n"));
    ASSERT_EQ(remotes.size(), 2);
    EXPECT_EQ(remotes[0].name, QStringLiteral("origin"));
    EXPECT_FALSE(remotes[0].fetchURL.contains(QStringLiteral("secret")));
    EXPECT_TRUE(remotes[0].fetchURL.contains(QStringLiteral("***@example.com")));
    EXPECT_EQ(remotes[1], (RemoteInfo{"mirror", "/srv/mirror.git", "/srv/mirror.git"}));


    const QString oid(40, QLatin1Char('a'));
    const QList<SubmoduleInfo> submodules = parseSubmoduleStatus(
        "-" + oid + " libs/one\n" + " " + oid + " libs/two (x) (v1.0)\n" + "+" + oid + "\n" + "short line\n");
    ASSERT_EQ(submodules.size(), 2);
    EXPECT_EQ(submodules[0], (SubmoduleInfo{oid, "libs/one", QLatin1Char('-')}));
    EXPECT_EQ(submodules[1], (SubmoduleInfo{oid, "libs/two (x)", QLatin1Char(' ')}));
}

TEST(GitOutputParsersTest, CommitMetadataKeepsSeparatorCharactersInSubjectAndBody)
{
    const QByteArray record = nul("c0ffee|c0f|p1 p2|t1|Ann|ann@x|1700000000|Bob|bob@x|nope|"
                                  "HEAD -> main, tag: v1, |  sub\x1f" "ject  |\n\nbody\x1fwith|nul\n\n");
    const CommitDetail detail = parseCommitMetadata(record, QStringLiteral("c0ffee"));
    EXPECT_EQ(detail.parentOIDs, (QStringList{"p1", "p2"}));
    EXPECT_EQ(detail.authorDate, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(detail.committerDate, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(detail.decorations, (QStringList{"HEAD -> main", "tag: v1"}));
    EXPECT_EQ(detail.subject, QStringLiteral("  sub\x1fject  "));
    EXPECT_EQ(detail.body, QString::fromUtf8("body\x1fwith\0nul", 13));

    try {
        (void)parseCommitMetadata(nul("a|b|c|d|e|f|g|h|i|j|k|l"), QStringLiteral("abc"));
        ADD_FAILURE() << "twelve fields accepted";
    } catch (const GitError &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid patch: Unable to parse commit metadata for abc"));
    }
}

TEST(GitOutputParsersTest, TreeListingPutsFoldersFirstInNaturalOrder)
{
    const QByteArray listing = nul("100644 blob b1      12\tfile10.txt|"
                                   "100644 blob b2       3\tfile2.txt|"
                                   "040000 tree t1       -\tzeta|"
                                   "160000 commit c1     -\tAlpha-sub|"
                                   "040000 tree t2       -\tBeta|"
                                   "garbage without tab|"
                                   "100644 blob\tshort|");
    const QList<GitTreeEntry> entries = parseTreeListing(listing, QStringLiteral("src"));
    QStringList names;
    for (const GitTreeEntry &entry : entries)
        names << entry.name;
    EXPECT_EQ(names, (QStringList{"Beta", "zeta", "Alpha-sub", "file2.txt", "file10.txt"}));
    EXPECT_EQ(entries[0].path, QStringLiteral("src/Beta"));
    EXPECT_FALSE(entries[0].size);
    EXPECT_EQ(entries[4].size, 12);
    EXPECT_EQ(entries[2].type, QStringLiteral("commit"));
    EXPECT_EQ(parseTreeListing(listing, QString())[0].path, QStringLiteral("Beta"));
}

TEST(GitOutputParsersTest, TreeListingsSortedOnSeveralThreadsAtOnceKeepTheirOrder)
{
    // The program sorts tree listings and hook names on its workers, several at a time.
    QByteArray listing;
    QStringList expected;
    for (int n = 40; n >= 1; --n) {
        listing += "100644 blob b " + QByteArray::number(n) + "\tfile" + QByteArray::number(n) + ".txt";
        listing += '\0';
        expected.prepend(QStringLiteral("file%1.txt").arg(n));
    }
    constexpr int threads = 8;
    std::latch start(threads);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> sorters;
    for (int t = 0; t < threads; ++t) {
        sorters.emplace_back([&] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round) {
                QStringList names;
                for (const GitTreeEntry &entry : parseTreeListing(listing, QString()))
                    names << entry.name;
                if (names != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread &sorter : sorters)
        sorter.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(GitOutputParsersTest, ExtendedRegexEscapingMakesGitMatchTheNameOnly)
{
    EXPECT_EQ(escapeExtendedRegex(QStringLiteral("a.b[1]{2}(x)*+?^$|\\")),
              QStringLiteral("a\\.b\\[1\\]\\{2\\}\\(x\\)\\*\\+\\?\\^\\$\\|\\\\"));
    // GNU regex reads \< \> \` \' as anchors, so these stay as they are.
    EXPECT_EQ(escapeExtendedRegex(QStringLiteral("fix<1>`q'")), QStringLiteral("fix<1>`q'"));
}

TEST(GitOutputParsersTest, SmallNumbersAndByteCounts)
{
    EXPECT_EQ(parseDecimal(u"+12"), 12);
    EXPECT_EQ(parseDecimal(u"-3"), -3);
    EXPECT_FALSE(parseDecimal(u" 1"));
    EXPECT_FALSE(parseDecimal(u"-"));
    EXPECT_FALSE(parseDecimal(u"99999999999999999999"));
    EXPECT_EQ(formatByteCount(1), QStringLiteral("1 byte"));
    EXPECT_EQ(formatByteCount(999), QStringLiteral("999 bytes"));
    EXPECT_EQ(formatByteCount(12'400), QStringLiteral("12 KB"));
    EXPECT_EQ(formatByteCount(4'230'000), QStringLiteral("4.2 MB"));
    EXPECT_EQ(formatByteCount(2'500'000'000), QStringLiteral("2.50 GB"));
}

TEST(GitOutputParsersTest, BranchNamesAreRefusedExactlyWhereGitRefusesThem)
{
    // Every name is asked of git too, so the rule cannot drift from what a branch command accepts;
    // "--branch" reads a lone "@" as HEAD, which no branch may be named.
    const test::TestRepository repository = test::TestRepository::init();
    const QStringList names{
        QStringLiteral("feature/login"), QStringLiteral("fix-1.2"), QStringLiteral("a/b/c"), QStringLiteral("caf\u00e9"),
        QStringLiteral("x@y"), QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("-x"),
        QStringLiteral("HEAD"), QStringLiteral("@"), QStringLiteral("a b"), QStringLiteral("a\tb"),
        QStringLiteral("a\x7f"), QStringLiteral("a~1"), QStringLiteral("a^"), QStringLiteral("a:b"),
        QStringLiteral("a?"), QStringLiteral("a*"), QStringLiteral("a[b"), QStringLiteral("a\\b"),
        QStringLiteral("/a"), QStringLiteral("a/"), QStringLiteral("a//b"), QStringLiteral("a..b"),
        QStringLiteral("a@{1}"), QStringLiteral("a."), QStringLiteral(".a"), QStringLiteral("a/.b"),
        QStringLiteral("a.lock"), QStringLiteral("a.lock/b"),
    };
    for (const QString &name : names) {
        const bool gitTakesIt =
            test::runGitAllowingFailure(repository.path(), {QStringLiteral("check-ref-format"), QStringLiteral("--branch"),
                                                           name})
                .exitCode == 0 &&
            name != QLatin1String("@");
        const std::optional<QString> problem = branchNameProblem(name);
        EXPECT_EQ(!problem.has_value(), gitTakesIt) << name.toStdString();
        if (problem) {
            EXPECT_TRUE(problem->endsWith(QLatin1Char('.'))) << problem->toStdString();
        }
    }
    EXPECT_EQ(branchNameProblem(QStringLiteral("-x")), QStringLiteral("A branch name cannot start with \u201C-\u201D."));
}
