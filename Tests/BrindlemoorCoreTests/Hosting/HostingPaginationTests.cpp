/*
 * Checks how the address of the next page is found in a reply and when it is refused. nextPageURL
 * chooses the source by provider: the Link header, GitLab's X-Next-Page header or the JSON body of
 * a Bitbucket page. The result has to share the origin of the page just read. The helpers are also
 * tested alone, and no test here sends a request.
 */
#include "Hosting/HostingPagination.h"

#include "HostingTestServer.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::HostingPagination;

namespace {

// Plays the page just read: its origin is the yardstick for links, and its query is what GitLab's
// page number is put into. It names no port, which matters to the :443 case below.
const QUrl page2(QStringLiteral("https://git.example/api/pulls?page=2"));

// A header without a next relation gives a default QUrl, whose text is empty, so the tables can
// write "" for none.
QString next(const char *linkHeader)
{
    return parseLinkHeader(QString::fromUtf8(linkHeader)).value(QStringLiteral("next")).toString();
}

} // namespace

TEST(HostingPaginationTest, ReadsTheNextRelationOfALinkHeader)
{
    struct Case {
        const char *header;
        const char *next; // "" when there is none
    };
    // A comma inside the angle brackets does not split the header, so a=1,2 stays whole. One rel
    // may hold several names, and quotes and letter case are optional. Leading spaces and tabs are
    // dropped but a newline is not, and an address without both brackets is ignored. When two
    // links claim next, the later one wins.
    const Case cases[] = {
        {R"(<https://h/p?page=3>; rel="next", <https://h/p?page=9>; rel="last")", "https://h/p?page=3"},
        {R"(<https://h/p?page=9>; rel="last", <https://h/p?page=3>; rel="next")", "https://h/p?page=3"},
        {R"(<https://h/p?page=3>; rel="next last")", "https://h/p?page=3"},
        {R"(<https://h/p?page=3>; REL=NEXT)", "https://h/p?page=3"},
        {R"(<https://h/p?a=1,2&page=3>; rel="next")", "https://h/p?a=1,2&page=3"},
        {" \t<https://h/p?page=3>; rel=\"next\" \t, ", "https://h/p?page=3"},
        {"\n<https://h/p?page=3>; rel=\"next\"", ""},
        {R"(<https://h/p?page=3>; title=x; rel = "prev next")", "https://h/p?page=3"},
        {R"(<https://h/p?page=3>; rel="prev")", ""},
        {R"(https://h/p?page=3; rel="next")", ""},
        {R"(<https://h/p?page=3; rel="next")", ""},
        {R"(<https://h/one>; rel="next", <https://h/two>; rel="next")", "https://h/two"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(next(c.header), QString::fromUtf8(c.next)) << c.header;
}

// GitLab sends a bare page number, so the next address is the current one with its page item
// exchanged.
TEST(HostingPaginationTest, GitLabNextPageReplacesThePageItem)
{
    const QUrl current(QStringLiteral("https://gl.example/api/v4/projects/a%2Fb/merge_requests?state=opened&page=2&per_page=50"));
    struct Case {
        // An empty optional means the header was absent, as distinct from present but blank.
        std::optional<QString> value;
        const char *expected; // "" for none
    };
    // The old page=2 is taken out and the new item goes to the end, after per_page, while the
    // escaped %2F in the project path stays as it is. Blanks around the number and a plus sign are
    // accepted, so " +4\t" gives 4. Zero, negatives, trailing letters and a number too large for
    // an integer give no next page.
    const Case cases[] = {
        {QStringLiteral("3"), "https://gl.example/api/v4/projects/a%2Fb/merge_requests?state=opened&per_page=50&page=3"},
        {QStringLiteral(" +4\t"), "https://gl.example/api/v4/projects/a%2Fb/merge_requests?state=opened&per_page=50&page=4"},
        {QStringLiteral(""), ""},
        {QStringLiteral("0"), ""},
        {QStringLiteral("-2"), ""},
        {QStringLiteral("3a"), ""},
        {QStringLiteral("99999999999999999999"), ""},
        {std::nullopt, ""},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = gitLabNextPageURL(c.value, current);
        EXPECT_EQ(url ? url->toEncoded() : QByteArray(), QByteArray(c.expected)) << c.value.value_or("none").toStdString();
    }
    // An address without a query gains one.
    EXPECT_EQ(gitLabNextPageURL(QStringLiteral("2"), QUrl(QStringLiteral("https://gl.example/x")))->toEncoded(),
              QByteArray("https://gl.example/x?page=2"));
}

TEST(HostingPaginationTest, NextPagesStayWithinThePageOrigin)
{
    // Spelled in lower case on purpose: header names must match in any case.
    const QList<HttpHeader> sameHost{{"link", R"(<https://git.example/api/pulls?page=3>; rel="next")"}};
    struct Case {
        HostingProviderKind provider;
        QList<HttpHeader> headers;
        QByteArray body;
        const char *expected; // "" for none
    };
    // Origins compare scheme, host and written port, so :443 is refused against a page that names
    // no port, and so is http. A relative link is refused and not resolved against the page.
    // GIT.example passes because QUrl lowercases hosts. An unusable X-Next-Page such as zero falls
    // back to Link. A Bitbucket body that is an array or no JSON at all means no next page, not an
    // error.
    const Case cases[] = {
        {HostingProviderKind::github, sameHost, {}, "https://git.example/api/pulls?page=3"},
        {HostingProviderKind::forgejo, sameHost, {}, "https://git.example/api/pulls?page=3"},
        // Bitbucket reads only its body.
        {HostingProviderKind::bitbucket, sameHost, {}, ""},
        {HostingProviderKind::github, {{"Link", R"(<https://other.example/api/pulls?page=3>; rel="next")"}}, {}, ""},
        {HostingProviderKind::github, {{"Link", R"(<https://git.example:443/api/pulls?page=3>; rel="next")"}}, {}, ""},
        {HostingProviderKind::github, {{"Link", R"(<http://git.example/api/pulls?page=3>; rel="next")"}}, {}, ""},
        {HostingProviderKind::github, {{"Link", R"(</api/pulls?page=3>; rel="next")"}}, {}, ""},
        {HostingProviderKind::github, {{"Link", R"(<https://GIT.example/api/pulls?page=3>; rel="next")"}}, {}, "https://git.example/api/pulls?page=3"},
        {HostingProviderKind::gitlab, {{"X-Next-Page", "5"}}, {}, "https://git.example/api/pulls?page=5"},
        // An empty X-Next-Page marks the last page; the Link header then decides.
        {HostingProviderKind::gitlab, {{"X-Next-Page", ""}, {"Link", R"(<https://git.example/api/pulls?page=1>; rel="first")"}}, {}, ""},
        {HostingProviderKind::gitlab, {{"x-next-page", "zero"}, {"Link", R"(<https://git.example/api/pulls?page=3>; rel="next")"}}, {},
         "https://git.example/api/pulls?page=3"},
        {HostingProviderKind::bitbucket, {}, R"({"next":"https://git.example/api/pulls?page=3"})", "https://git.example/api/pulls?page=3"},
        {HostingProviderKind::bitbucket, {}, R"({"next":""})", ""},
        {HostingProviderKind::bitbucket, {}, R"({"values":[]})", ""},
        {HostingProviderKind::bitbucket, {}, R"({"next":"https://evil.example/api/pulls?page=3"})", ""},
        {HostingProviderKind::bitbucket, {}, R"(["https://git.example/api/pulls?page=3"])", ""},
        {HostingProviderKind::bitbucket, {}, "not json", ""},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = nextPageURL(c.provider, c.headers, c.body, page2);
        EXPECT_EQ(url ? url->toEncoded() : QByteArray(), QByteArray(c.expected))
            << rawValue(c.provider).toStdString() << " " << c.body.constData();
    }
}

// Scheme and host ignore letter case, and path and query play no part. Default ports are not
// filled in, so https with :443 differs from https without it. Two relative addresses count as
// equal, since both lack scheme, host and port; a true result does not mean that either is
// absolute.
TEST(HostingPaginationTest, SameOriginNeedsEqualExplicitPorts)
{
    const auto same = [](const char *a, const char *b) {
        return isSameOrigin(QUrl(QString::fromLatin1(a)), QUrl(QString::fromLatin1(b)));
    };
    EXPECT_TRUE(same("HTTPS://Host.example/a", "https://host.example/b?c"));
    EXPECT_TRUE(same("https://host.example:8443/a", "https://host.example:8443/"));
    EXPECT_FALSE(same("https://host.example:443/a", "https://host.example/a"));
    EXPECT_FALSE(same("https://host.example/a", "http://host.example/a"));
    EXPECT_FALSE(same("/relative", "https://host.example/relative"));
    EXPECT_TRUE(same("/relative", "/other"));
}
