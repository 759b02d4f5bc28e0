/*
 * Checks the small value types that describe commits, tree entries, branch sync and hosting
 * providers, along with the helpers that split repository paths. Most checks are tables of input
 * and expected output. They pin down the fallbacks: what an unknown status, an absent optional, a
 * bad provider value or an unusual path turns into.
 */
#include "Git/WorkspaceTypes.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlemoor;

// Makes gtest print a QString as readable text in failure messages. It has to stay in the global
// namespace, where QString is declared, because gtest finds it by argument-dependent lookup.
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Fills in a fixed file name so a test states just the status and the line counts it is about.
CommitFileStat stat(const char *status, qint64 additions = 0, qint64 deletions = 0)
{
    return {QStringLiteral("f"), std::nullopt, QString::fromUtf8(status), additions, deletions, false};
}

} // namespace

TEST(WorkspaceTypesTest, StatusLabelsMatchWholeLettersOnly)
{
    // The whole status must match one known capital letter. Anything else falls back to
    // "modified", so "R100" is not a rename here and lower-case "a" is not an addition.
    const std::pair<const char *, const char *> cases[] = {
        {"A", "added"},    {"D", "deleted"},  {"R", "renamed"}, {"C", "copied"},   {"M", "modified"},
        {"T", "modified"}, {"", "modified"},  {"R100", "modified"}, {"a", "modified"},
    };
    for (const auto &[status, label] : cases)
        EXPECT_EQ(stat(status).statusLabel(), QLatin1String(label)) << status;
}

TEST(WorkspaceTypesTest, TotalsSumTheFiles)
{
    CommitDetail commit;
    // A commit without files totals zero.
    EXPECT_EQ(commit.totalAdditions(), 0);
    EXPECT_EQ(commit.totalDeletions(), 0);
    // Additions are 3 + 10 + 0 = 13 and deletions 1 + 0 + 7 = 8.
    commit.files = {stat("M", 3, 1), stat("A", 10, 0), stat("D", 0, 7)};
    EXPECT_EQ(commit.totalAdditions(), 13);
    EXPECT_EQ(commit.totalDeletions(), 8);
}

TEST(WorkspaceTypesTest, AbsentOptionalsDifferFromZeroAndFalse)
{
    const GitTreeEntry folder{QStringLiteral("040000"), QStringLiteral("tree"), QStringLiteral("1"),
                              QStringLiteral("src"), QStringLiteral("src"), std::nullopt};
    GitTreeEntry sized = folder;
    sized.size = 0;
    EXPECT_NE(folder, sized);
    // The repeated folder collapses into one element while the sized copy stays apart, which also
    // needs hashing to agree with equality.
    EXPECT_EQ(QSet<GitTreeEntry>({folder, sized, folder}).size(), 2);
    EXPECT_TRUE(folder.isDirectory());
    GitTreeEntry blob = folder;
    blob.type = QStringLiteral("blob");
    EXPECT_FALSE(blob.isDirectory());

    // The conflict flag has three states, and an unknown result must not compare equal to a known
    // false.
    const ParentBranchSyncInfo unknown{QStringLiteral("topic"), QStringLiteral("main"), 2, std::nullopt};
    ParentBranchSyncInfo clean = unknown;
    clean.hasConflicts = false;
    EXPECT_NE(unknown, clean);
}

TEST(WorkspaceTypesTest, HostingProviderKindRawValuesAndJson)
{
    const std::pair<HostingProviderKind, const char *> kinds[] = {
        {HostingProviderKind::github, "GitHub"},
        {HostingProviderKind::gitlab, "GitLab"},
        {HostingProviderKind::bitbucket, "Bitbucket"},
        {HostingProviderKind::forgejo, "Forgejo"},
    };
    // Guards the indexing below, where the table must follow the order of
    // allHostingProviderKinds().
    ASSERT_EQ(allHostingProviderKinds().size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const auto &[kind, raw] = kinds[i];
        EXPECT_EQ(allHostingProviderKinds()[i], kind);
        EXPECT_EQ(rawValue(kind), QLatin1String(raw));
        EXPECT_EQ(hostingProviderKindFromRawValue(QString::fromLatin1(raw)), kind);
        EXPECT_EQ(hostingProviderKindToJson(kind), QJsonValue(QLatin1String(raw)));
        EXPECT_EQ(hostingProviderKindFromJson(hostingProviderKindToJson(kind)), kind);
        // A kind hashes like its raw string under the same seed, so changing a raw value also
        // changes the hash.
        EXPECT_EQ(qHash(kind, 7), qHash(QString::fromLatin1(raw), 7));
    }
    // Raw values must match in exact case, and an empty string names no provider.
    EXPECT_FALSE(hostingProviderKindFromRawValue(u"github").has_value());
    EXPECT_FALSE(hostingProviderKindFromRawValue(u"GITLAB").has_value());
    EXPECT_FALSE(hostingProviderKindFromRawValue(u"").has_value());

    // Returns the kind of the decoding error, or an empty optional if decoding succeeded, which
    // then fails the comparisons below. Exceptions of another type are not caught here.
    const auto kindOfFailure = [](const QJsonValue &value) {
        try {
            (void)hostingProviderKindFromJson(value);
        } catch (const HostingProviderDecodingError &error) {
            EXPECT_NE(std::string(error.what()), std::string());
            return std::optional(error.kind());
        }
        return std::optional<HostingProviderDecodingError::Kind>();
    };
    // A string that names no provider is corrupted data, while a value that is not a string is a
    // type mismatch. An array holding a valid name is not unwrapped.
    EXPECT_EQ(kindOfFailure(QJsonValue(QStringLiteral("gitea"))), HostingProviderDecodingError::Kind::dataCorrupted);
    EXPECT_EQ(kindOfFailure(QJsonValue(3)), HostingProviderDecodingError::Kind::typeMismatch);
    EXPECT_EQ(kindOfFailure(QJsonValue(QJsonArray{QStringLiteral("GitHub")})),
              HostingProviderDecodingError::Kind::typeMismatch);
}

TEST(WorkspaceTypesTest, RepositoryRelativePaths)
{
    struct PathCase {
        const char *path;
        const char *fileName;
        std::optional<QString> directory;
        const char *extension;
    };
    // Leading "./" parts and trailing slashes are ignored, so "./././src/main.c//" reads as
    // src/main.c, while an inner "." stays, giving "a/." for "a/./b". The extension follows the
    // last dot of the file name: "GZ" keeps its case, and a leading dot as in ".gitignore" or a
    // final one as in "notes." gives none. For "./" the name is ".", not empty.
    const PathCase cases[] = {
        {"./././src/main.c//", "main.c", QStringLiteral("src"), "c"},
        {"./", ".", std::nullopt, ""},
        {"//", "", std::nullopt, ""},
        {"", "", std::nullopt, ""},
        {"dir/", "dir", std::nullopt, ""},
        {"a/b/c.txt", "c.txt", QStringLiteral("a/b"), "txt"},
        {"c.txt", "c.txt", std::nullopt, "txt"},
        {"/c.txt", "c.txt", std::nullopt, "txt"},
        {"a/b/archive.tar.GZ", "archive.tar.GZ", QStringLiteral("a/b"), "GZ"},
        {".gitignore", ".gitignore", std::nullopt, ""},
        {"dir.d/Makefile", "Makefile", QStringLiteral("dir.d"), ""},
        {"notes.", "notes.", std::nullopt, ""},
        {"cfg/.env.local", ".env.local", QStringLiteral("cfg"), "local"},
        {"a/./b", "b", QStringLiteral("a/."), ""},
    };
    for (const PathCase &testCase : cases) {
        SCOPED_TRACE(testCase.path);
        const QString path = QString::fromUtf8(testCase.path);
        EXPECT_EQ(RepositoryRelativePath::fileName(path), QString::fromUtf8(testCase.fileName));
        // A path without a parent folder gives an absent directory and not an empty string, even
        // for "/c.txt".
        EXPECT_EQ(RepositoryRelativePath::directory(path), testCase.directory);
        EXPECT_EQ(RepositoryRelativePath::fileExtension(path), QString::fromUtf8(testCase.extension));
    }
}
