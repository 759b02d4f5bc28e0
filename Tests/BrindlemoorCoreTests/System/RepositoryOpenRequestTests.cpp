/*
 * Pins down how RepositoryOpenRequest turns URLs, path text and command-line arguments into the
 * folder to open, and which error it throws when it cannot. The fixture lays out a real folder, a
 * file inside it and a link beside it, because resolving consults the disk. Tests that expect
 * success compare the result with a known folder; those that expect refusal send the call through
 * one helper that hands back the thrown error. The command-line test needs no files and runs
 * without the fixture.
 */
#include "System/RepositoryOpenRequest.h"

#include "Support/TemporaryDirectory.h"
#include "Support/Thrown.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using OpenErrorKind = RepositoryOpenRequestError::Kind;

class RepositoryOpenRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_repo));
        ASSERT_TRUE(QDir().mkpath(m_odd));
        QFile file(m_repo + QStringLiteral("/file.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The link sits next to the repository and points at it, so a path through it must come
        // back as m_repo.
        ASSERT_TRUE(QFile::link(m_repo, m_folder.filePath(QStringLiteral("link"))));
    }

    // Inserts the path unescaped, which works only while m_repo holds no character with a meaning
    // in a query; m_odd would be cut at its &.
    [[nodiscard]] QString url(const QString &text) const { return text.arg(m_repo); }

    // Hands back the error so that callers can compare kind and text. ASSERT macros need a void
    // function, so a call that throws nothing is recorded with ADD_FAILURE and missingPath() is
    // returned to let the caller go on. The recorded failure still fails a test that expects
    // missingPath().
    static RepositoryOpenRequestError failure(const std::function<void()> &call)
    {
        const std::optional<RepositoryOpenRequestError> error = test::thrown<RepositoryOpenRequestError>(call);
        if (!error)
            ADD_FAILURE() << "no error";
        return error.value_or(RepositoryOpenRequestError::missingPath());
    }

    // Must stay ahead of the two paths below, whose initialisers call it: members are initialised
    // in order of declaration.
    test::TemporaryDirectory m_folder{QStringLiteral("open-request")};
    QString m_repo = m_folder.filePath(QStringLiteral("repo"));
    // Packs in characters that a URL treats specially, such as & between query items, # before a
    // fragment and % before an escape, so a round trip works only if they are encoded.
    QString m_odd = m_folder.filePath(QStringLiteral("a b&c=d+e#f%g"));
};

TEST_F(RepositoryOpenRequestTest, AcceptedUrlFormsNameTheFolder)
{
    // Scheme and action ignore case, the action may stand as the host or as the first path
    // segment, and what follows it in the path is ignored. Unknown keys such as x are skipped, and
    // a path to a file gives the folder that holds it. In the last form /./sub/.. goes away
    // although no sub exists on disk, and path beats the later repo.
    const QStringList forms = {
        QStringLiteral("brindlemoor://open?path=%1"),
        QStringLiteral("BRINDLEMOOR://OPEN?path=%1"),
        QStringLiteral("brindlemoor:open?path=%1"),
        QStringLiteral("brindlemoor:///open/?path=%1"),
        QStringLiteral("brindlemoor://open/anything/else?path=%1"),
        QStringLiteral("brindlemoor://open?repo=%1"),
        QStringLiteral("brindlemoor://open?x=1&path=%1/file.txt"),
        QStringLiteral("brindlemoor://open?path=%1/./sub/..&repo=/elsewhere"),
    };
    for (const QString &form : forms) {
        SCOPED_TRACE(form.toStdString());
        EXPECT_EQ(RepositoryOpenRequest::resolve(QUrl(url(form)), QStringLiteral("/")), m_repo);
    }
    EXPECT_EQ(RepositoryOpenRequest::resolve(QUrl::fromLocalFile(m_repo + QStringLiteral("/file.txt")),
                                             QStringLiteral("/")),
              m_repo);
    EXPECT_EQ(RepositoryOpenRequest::resolve(QUrl(QStringLiteral("brindlemoor://open?path=~")), QStringLiteral("/")),
              QDir::homePath());
}

TEST_F(RepositoryOpenRequestTest, RefusedUrlsQuoteTheWholeUrl)
{
    const QStringList refused = {
        QStringLiteral("brindlemoor://other?path=/tmp"),
        QStringLiteral("https://open?path=/tmp"),
        QStringLiteral("brindlemoor:close?path=/tmp"),
        QStringLiteral("open?path=/tmp"),
        // A relative path in a URL would be taken against a folder its sender cannot know.
        QStringLiteral("brindlemoor://open?path=repo"),
        QStringLiteral("file:repo"),
    };
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        const QUrl request(text);
        // The base folder does contain repo, so the two relative forms would resolve if the base
        // were applied; the error shows that it is not.
        const auto error = failure([&] { (void)RepositoryOpenRequest::resolve(request, m_folder.path()); });
        EXPECT_EQ(error.kind(), OpenErrorKind::unsupportedURL);
        EXPECT_EQ(error.description(), QStringLiteral("Brindlemoor cannot open \u201C") + request.toString() +
                                           QStringLiteral("\u201D. Use brindlemoor://open?path=/path/to/repository."));
    }
}

TEST_F(RepositoryOpenRequestTest, RequestsWithoutAPathAreMissingPath)
{
    // Keys are matched with their case, so PATH is not path. A key without = has no value, and
    // %20%09%20 decodes to blanks and a tab, which count as empty.
    const QStringList missing = {
        QStringLiteral("brindlemoor://open"),
        QStringLiteral("brindlemoor://open?PATH=/tmp"),
        QStringLiteral("brindlemoor://open?path"),
        QStringLiteral("brindlemoor://open?path=%20%09%20"),
        QStringLiteral("brindlemoor://open?path=&repo=/tmp"), // the first match wins, even when empty
    };
    for (const QString &text : missing) {
        SCOPED_TRACE(text.toStdString());
        const auto error = failure([&] { (void)RepositoryOpenRequest::resolve(QUrl(text), QStringLiteral("/")); });
        EXPECT_EQ(error, RepositoryOpenRequestError::missingPath());
        EXPECT_EQ(error.description(), QStringLiteral("The request did not name a repository path."));
    }
}

TEST_F(RepositoryOpenRequestTest, PathsResolveAgainstTheBaseAndThroughLinks)
{
    const QString base = m_folder.path();
    EXPECT_EQ(RepositoryOpenRequest::resolve(QStringLiteral("  repo\n"), base), m_repo);
    EXPECT_EQ(RepositoryOpenRequest::resolve(QStringLiteral("repo/file.txt"), base), m_repo);
    EXPECT_EQ(RepositoryOpenRequest::resolve(QStringLiteral("link"), base), m_repo);
    // An absolute path leaves the base unused, so /elsewhere need not exist.
    EXPECT_EQ(RepositoryOpenRequest::resolve(m_repo + QStringLiteral("/../repo/."), QStringLiteral("/elsewhere")), m_repo);
    EXPECT_EQ(RepositoryOpenRequest::resolve(QStringLiteral("~"), base), QDir::homePath());

    EXPECT_EQ(failure([&] { (void)RepositoryOpenRequest::resolve(QStringLiteral(" \n\t"), base); }),
              RepositoryOpenRequestError::missingPath());
    // The missing path is named after ".." removal and link resolution.
    const auto error =
        failure([&] { (void)RepositoryOpenRequest::resolve(QStringLiteral("link/sub/../missing"), base); });
    // Once sub/.. is gone, link/missing remains, and the link leads to m_repo, giving
    // m_repo/missing even though the last part is not on disk.
    EXPECT_EQ(error, RepositoryOpenRequestError::pathNotFound(m_repo + QStringLiteral("/missing")));
    EXPECT_EQ(error.description(), QStringLiteral("There is no file or folder at ") + m_repo + QStringLiteral("/missing."));
}

TEST_F(RepositoryOpenRequestTest, OpenUrlReadsBackToTheSameFolder)
{
    for (const QString &folder : {m_repo, m_odd}) {
        const std::optional<QUrl> request = RepositoryOpenRequest::openURL(folder);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->scheme(), QStringLiteral("brindlemoor"));
        EXPECT_EQ(request->host(), QStringLiteral("open"));
        // Both as the URL itself and as the text a desktop would pass on.
        EXPECT_EQ(RepositoryOpenRequest::resolve(*request, QStringLiteral("/")), folder);
        EXPECT_EQ(RepositoryOpenRequest::resolve(QUrl(request->toString(QUrl::FullyEncoded)), QStringLiteral("/")),
                  folder);
    }
    // A relative folder yields no URL, in step with resolve(), which refuses relative paths in
    // URLs.
    EXPECT_EQ(RepositoryOpenRequest::openURL(QStringLiteral("relative")), std::nullopt);
}

TEST(RepositoryOpenRequestCommandLineTest, OptionsAreDroppedAndOurUrlsSetApart)
{
    // The word after -ApplePersistenceIgnoreState is dropped with it, while those after
    // -psn_0_12345, --verbose and a lone dash are kept as paths. The final -x has nothing after it
    // to take. A URL is known by its scheme and colon in upper or lower case, so brindlemoor.txt
    // stays a path.
    const QStringList arguments = {
        QStringLiteral("-psn_0_12345"), QStringLiteral("first"),
        QStringLiteral("--verbose"),    QStringLiteral("second"),
        QStringLiteral("-"),            QStringLiteral("third"),
        QStringLiteral("-ApplePersistenceIgnoreState"), QStringLiteral("/looks/like/a/path"),
        QStringLiteral("brindlemoor://open?path=/x"),   QStringLiteral("BrindleMoor:open?path=/y"),
        QStringLiteral("brindlemoor.txt"),              QStringLiteral("-x"),
    };
    const CommandLineOpenRequests requests = RepositoryOpenRequest::commandLinePaths(arguments);
    EXPECT_EQ(requests.paths, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                                           QStringLiteral("brindlemoor.txt")}));
    EXPECT_EQ(requests.urls,
              (QStringList{QStringLiteral("brindlemoor://open?path=/x"), QStringLiteral("BrindleMoor:open?path=/y")}));
}

} // namespace
} // namespace brindlemoor
