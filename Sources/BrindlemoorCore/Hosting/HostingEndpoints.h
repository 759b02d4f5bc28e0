#pragma once
// The addresses of the public hosting services the client must know by name: the web hosts a remote
// is recognised by and the API roots it talks to. Tests point them at loopback servers.

#include <QString>

namespace brindlemoor {

struct HostingEndpoints {
    // A remote on exactly this host uses githubAPIRoot; any other GitHub host is an Enterprise server.
    QString githubWebHost = QStringLiteral("github.com");
    QString githubAPIRoot = QStringLiteral("https://api.github.com");
    // Bitbucket is recognised only on its public cloud host (or "www." and that host).
    QString bitbucketWebHost = QStringLiteral("bitbucket.org");
    QString bitbucketAPIRoot = QStringLiteral("https://api.bitbucket.org");

    bool operator==(const HostingEndpoints &) const = default;
};

} // namespace brindlemoor
