#include "Hosting/HostingRemote.h"

#include "HostingTestServer.h"

#include <gtest/gtest.h>

using namespace brindlemoor;
using namespace brindlemoor::test;

namespace {

struct Expected {
    HostingProviderKind provider;
    const char *scheme;
    const char *host;
    std::optional<qint64> port;
    const char *owner;
    const char *repo;
};

} // namespace

TEST(HostingRemoteTest, ReadsEachShapeOfRemoteURL)
{
    struct Case {
        const char *url;
        std::optional<Expected> expected;
    };
    const Case cases[] = {
        {"https://github.com/team/app.git", Expected{github, "https", "github.com", {}, "team", "app"}},
        {"HTTP://GitHub.Example.COM/Team/App", Expected{github, "http", "github.example.com", {}, "Team", "App"}},
        {"https://user:secret@gitlab.example.com:8443/group/sub/project.git/",
         Expected{gitlab, "https", "gitlab.example.com", 8443, "group/sub", "project"}},
        {"https://github.com:443/team/app", Expected{github, "https", "github.com", {}, "team", "app"}},
        {"http://github.com:443/team/app", Expected{github, "http", "github.com", {}, "team", "app"}},
        {"http://github.com:80/team/app", Expected{github, "http", "github.com", {}, "team", "app"}},
        // The port of ssh and git URLs belongs to git, not to the web server.
        {"ssh://git@gitlab.com:7999/team/app.git", Expected{gitlab, "https", "gitlab.com", {}, "team", "app"}},
        {"git://codeberg.org/team/app", Expected{forgejo, "https", "codeberg.org", {}, "team", "app"}},
        {"git@github.com:team/app.git", Expected{github, "https", "github.com", {}, "team", "app"}},
        {"first@second@GitHub.com:team/app", Expected{github, "https", "github.com", {}, "team", "app"}},
        {"github.com:2222/team/app", Expected{github, "https", "github.com", {}, "2222/team", "app"}},
        {"http://www.bitbucket.org:8080/team/app", Expected{bitbucket, "https", "bitbucket.org", {}, "team", "app"}},
        {"  https://gitea.example/team/app.git\n", Expected{forgejo, "https", "gitea.example", {}, "team", "app"}},
        {"https://git.forgejo.dev//team//app//", Expected{forgejo, "https", "git.forgejo.dev", {}, "team", "app"}},
        {"https://github.com/team/app.GIT", Expected{github, "https", "github.com", {}, "team", "app.GIT"}},
        {"https://github.gitlab.example/team/app", Expected{github, "https", "github.gitlab.example", {}, "team", "app"}},
        {"https://github.com/app.git", std::nullopt},
        {"/srv/git/github/app.git", std::nullopt},
        {"file:///srv/github/team/app", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://example.com/team/app", std::nullopt},
        {"https://bitbucket.example.com/team/app", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<DetectedHostingRemote> remote =
            HostingRemoteDetection::parseRemoteURL(QString::fromUtf8(c.url), QStringLiteral("origin"));
        ASSERT_EQ(remote.has_value(), c.expected.has_value());
        if (!remote)
            continue;
        const DetectedHostingRemote expected{c.expected->provider,  QStringLiteral("origin"),
                                             QString::fromUtf8(c.expected->scheme), QString::fromUtf8(c.expected->host),
                                             c.expected->port,       QString::fromUtf8(c.expected->owner),
                                             QString::fromUtf8(c.expected->repo)};
        EXPECT_EQ(*remote, expected);
    }
}

TEST(HostingRemoteTest, HostWithPortIsTheTokenKey)
{
    auto remote = HostingRemoteDetection::parseRemoteURL(QStringLiteral("https://GitLab.example:8443/a/b"),
                                                         QStringLiteral("origin"));
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->hostWithPort(), QStringLiteral("gitlab.example:8443"));
    remote->port.reset();
    EXPECT_EQ(remote->hostWithPort(), QStringLiteral("gitlab.example"));
}

TEST(HostingRemoteTest, DetectsOnlyTheOriginOrElseTheFirstRemote)
{
    const RemoteInfo upstream{QStringLiteral("upstream"), QStringLiteral("https://github.com/up/app"), {}};
    const RemoteInfo origin{QStringLiteral("origin"), QStringLiteral("git@gitlab.com:me/app.git"), {}};
    const RemoteInfo local{QStringLiteral("local"), QStringLiteral("/srv/git/app.git"), {}};
    const RemoteInfo capitalOrigin{QStringLiteral("Origin"), QStringLiteral("https://codeberg.org/cap/app"), {}};

    EXPECT_EQ(HostingRemoteDetection::detect({upstream, origin})->remoteName, QStringLiteral("origin"));
    EXPECT_EQ(HostingRemoteDetection::detect({upstream, origin})->provider, gitlab);
    // The first remote decides even when a later one would parse.
    EXPECT_FALSE(HostingRemoteDetection::detect({local, upstream}));
    EXPECT_EQ(HostingRemoteDetection::detect({upstream, capitalOrigin})->remoteName, QStringLiteral("upstream"));
    EXPECT_FALSE(HostingRemoteDetection::detect({}));
    // The push URL is never read.
    EXPECT_FALSE(HostingRemoteDetection::detect({{QStringLiteral("origin"), {}, QStringLiteral("https://github.com/a/b")}}));
}

TEST(HostingRemoteTest, BitbucketIsKnownByTheConfiguredCloudHostOnly)
{
    HostingEndpoints endpoints;
    endpoints.bitbucketWebHost = QStringLiteral("bitbucket.test");
    const auto remote = HostingRemoteDetection::parseRemoteURL(QStringLiteral("git@www.bitbucket.test:team/app.git"),
                                                               QStringLiteral("origin"), endpoints);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->provider, bitbucket);
    EXPECT_EQ(remote->host, QStringLiteral("bitbucket.test"));
    EXPECT_FALSE(HostingRemoteDetection::parseRemoteURL(QStringLiteral("git@bitbucket.org:team/app.git"),
                                                        QStringLiteral("origin"), endpoints));
}
