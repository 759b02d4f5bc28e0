/*
 * Runs a table of repository paths through the three RepositoryRelativePath helpers, which split a
 * path string into file name, directory and extension.
 */
#include "Repository/RepositoryRelativePath.h"
#include "Support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlemoor;

TEST(RepositoryRelativePathTest, FileNamesFoldersAndExtensions)
{
    struct PathCase {
        const char *path;
        const char *fileName;
        // Empty when no folder is left, which includes a file directly under a leading slash such
        // as "/c.txt".
        std::optional<QString> directory;
        const char *extension;
    };
    // Leading "./" and trailing slashes are dropped, but a "." in the middle stays: "a/./b" gives
    // "a/.". The extension follows the last dot, unless that dot starts or ends the name:
    // ".gitignore" and "notes." have none, ".env.local" has "local".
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
        EXPECT_EQ(RepositoryRelativePath::directory(path), testCase.directory);
        EXPECT_EQ(RepositoryRelativePath::fileExtension(path), QString::fromUtf8(testCase.extension));
    }
}
