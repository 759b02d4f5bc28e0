#pragma once
// The well-known addresses of the public hosting services. Each is a user-defaults setting whose
// default is the service's public address, so a test (or a mirror) can point them elsewhere.

#include "Platform/UserDefaults.h"

#include <QString>

namespace brindlemoor {

struct ServiceHosts {
    QString githubWebHost = QStringLiteral("github.com");
    QString githubAPIBase = QStringLiteral("https://api.github.com"); // scheme, host and optional port
    QString gitlabWebHost = QStringLiteral("gitlab.com");
    QString bitbucketWebHost = QStringLiteral("bitbucket.org");
    QString bitbucketAPIBase = QStringLiteral("https://api.bitbucket.org");
    QString azureDevOpsWebHost = QStringLiteral("dev.azure.com");
    QString azureDevOpsLegacyDomain = QStringLiteral("visualstudio.com");
    QString giteaWebHost = QStringLiteral("gitea.com");
    QString codebergWebHost = QStringLiteral("codeberg.org");

    // Keys "BrindlemoorServiceHost.<field name>"; an empty or unusable value keeps the default.
    [[nodiscard]] static QString settingKey(const QString &field);
    [[nodiscard]] static ServiceHosts fromDefaults(const UserDefaults &defaults);
    // From the standard domain, read anew on each call.
    [[nodiscard]] static ServiceHosts current();
    bool operator==(const ServiceHosts &) const = default;
};

} // namespace brindlemoor
