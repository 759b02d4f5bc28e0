/*
 * Checks the rules for which URLs share an origin, which are insecure, and which redirects may be
 * followed. The redirect rule brings the other two together: a request with a credential may go on
 * only within its origin, and not over plain http to another machine. Most cases stand in tables,
 * and a failure prints the addresses of its row.
 */
#include "Platform/WebOrigin.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// A null text stands for no URL at all, which is not the same as an empty QUrl.
std::optional<QUrl> url(const char *text)
{
    if (!text)
        return std::nullopt;
    return QUrl(QString::fromLatin1(text));
}

HttpRequest requestTo(const char *address, QList<HttpHeader> headers = {})
{
    HttpRequest request;
    request.url = QUrl(QString::fromLatin1(address));
    request.headers = std::move(headers);
    return request;
}

} // namespace

TEST(WebOriginTest, SameOriginComparesSchemeHostAndEffectivePort)
{
    struct Case {
        const char *a;
        const char *b;
        bool same;
    };
    // A port left out counts as the scheme's default for http and https, so 443 and no port are
    // equal. For ftp no default is filled in: two addresses without a port match, but ":21"
    // differs from none.
    const Case cases[] = {
        {"https://example.com/a", "https://example.com:443/b", true},
        {"http://example.com/", "http://example.com:80/x", true},
        {"HTTPS://Example.COM/", "https://example.com/", true},
        {"https://example.com/", "http://example.com/", false},
        {"https://example.com/", "https://example.com:8443/", false},
        {"https://example.com/", "https://other.example.com/", false},
        {"ftp://example.com/", "ftp://example.com/x", true},
        {"ftp://example.com:21/", "ftp://example.com/", false},
        {nullptr, "https://example.com/", false},
        {"https://example.com/", nullptr, false},
    };
    // A null pointer cannot be streamed as text, so "none" is printed for it.
    for (const Case &c : cases)
        EXPECT_EQ(isSameOrigin(url(c.a), url(c.b)), c.same) << (c.a ? c.a : "none") << " vs " << (c.b ? c.b : "none");
}

TEST(WebOriginTest, InsecureMeansPlainHttpOffThisMachine)
{
    struct Case {
        const char *address;
        bool insecure;
    };
    const Case cases[] = {
        {"http://example.com/", true},     {"HTTP://example.com/", true},  {"http://LOCALHOST:8080/", false},
        {"http://127.0.0.1/", false},      {"http://[::1]:3000/", false},  {"https://example.com/", false},
        {"file:///etc/passwd", false},     {"http:///nohost", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isInsecureURL(url(c.address)), c.insecure) << c.address;
    EXPECT_FALSE(isInsecureURL(std::nullopt));
    // An IPv6 host is accepted with and without its brackets.
    for (const char *host : {"localhost", "LocalHost", "127.0.0.1", "::1", "[::1]"})
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host))) << host;
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("127.0.0.2")));
}

TEST(WebOriginTest, RedirectRuleKeepsCredentialsOnTheirOrigin)
{
    const QList<HttpHeader> bearer{{"Authorization", "Bearer t"}};
    // The empty Authorization header is no credential, as the second row below shows, so here it
    // is PRIVATE-TOKEN that holds the redirect back.
    const QList<HttpHeader> privateToken{{"Authorization", ""}, {"PRIVATE-TOKEN", "p"}};
    struct Case {
        const char *from;
        QList<HttpHeader> headers;
        const char *to;
        bool followed;
    };
    const Case cases[] = {
        // Without a credential, anything is followed.
        {"https://api.example.com/a", {}, "http://elsewhere.example.net/b", true},
        {"https://api.example.com/a", {{"Authorization", ""}}, "https://elsewhere.example.net/", true},
        {"https://api.example.com/a", bearer, "https://api.example.com:443/b", true},
        {"https://api.example.com/a", bearer, "https://cdn.example.com/b", false},
        {"https://api.example.com/a", bearer, "http://api.example.com/b", false},
        {"https://api.example.com/a", bearer, "https://api.example.com:8443/b", false},
        {"https://api.example.com/a", privateToken, "https://cdn.example.com/b", false},
        // Same origin, but plain http off this machine.
        {"http://api.example.com/a", bearer, "http://api.example.com/b", false},
        {"http://localhost:9000/a", bearer, "http://localhost:9000/b", true},
    };
    for (const Case &c : cases) {
        const HttpRequest original = requestTo(c.from, c.headers);
        // The proposed request carries the same headers as the original and differs only in its
        // URL, so a credential would travel along.
        HttpRequest proposed = original;
        proposed.url = QUrl(QString::fromLatin1(c.to));
        const std::optional<HttpRequest> allowed = allowedCredentialRedirect(original, proposed);
        EXPECT_EQ(allowed.has_value(), c.followed) << c.from << " -> " << c.to;
        if (allowed) {
            // A redirect is allowed whole or not at all: the request comes back unchanged, with no
            // header taken out.
            EXPECT_EQ(*allowed, proposed);
        }
    }
    // No original request, but the new one carries a credential.
    EXPECT_FALSE(allowedCredentialRedirect(std::nullopt, requestTo("https://api.example.com/", bearer)));
    // Without a credential there is nothing to protect, so the missing original does not matter.
    EXPECT_TRUE(allowedCredentialRedirect(std::nullopt, requestTo("https://api.example.com/")));
}
