// The repository listing of an account: one GET of one page, decoded per API family.

#include "Credentials/ServiceAPIRequests.h"
#include "Credentials/ServiceAccountAPI.h"

#include <QCollator>

#include <algorithm>

namespace brindlemoor {

using namespace service_api;

namespace {

// What differs between families before sending. The switch in fetchRepositories() fills it, and
// the shared code after it checks the URL and copies the headers.
struct ListingRequest {
    QString url;
    QList<HttpHeader> headers;
};

// The first link whose name is one of `names` (compared exactly).
QString linkNamed(const std::optional<QList<ReplyObject>> &links, std::initializer_list<const char *> names)
{
    // No list, an empty list and no matching name all give an empty text, so callers need no
    // separate check.
    if (!links)
        return {};
    // The order of the reply decides, not the order of `names`: with {"http", "https"} and a reply
    // listing ssh, https, http, the https link is returned.
    for (const ReplyObject &link : *links) {
        // A link with no name equals none of the wanted names and is passed over, while a name
        // that is not a text throws.
        const std::optional<QString> name = link.optionalText("name");
        for (const char *wanted : names) {
            if (name == QLatin1String(wanted))
                return link.text("href");
        }
    }
    return {};
}

// GitHub and Gitea share these field names, so one decoder serves both and only the id tag
// differs. Fields read with text(), integer() or boolean() are required: if one is missing or null
// the reader throws, and the whole listing fails with it.
RemoteServiceRepository githubStyle(const ReplyObject &entry, const char *tag)
{
    RemoteServiceRepository repository;
    repository.id = QLatin1String(tag) + QString::number(entry.integer("id"));
    repository.name = entry.text("name");
    repository.fullName = entry.text("full_name");
    // The service may send null for a repository without a description; optionalText() treats that
    // as missing, and it becomes an empty text.
    repository.description = entry.optionalText("description").value_or(QString());
    repository.isPrivate = entry.boolean("private");
    repository.isFork = entry.boolean("fork");
    repository.cloneURLHTTPS = entry.text("clone_url");
    repository.cloneURLSSH = entry.text("ssh_url");
    repository.webURL = entry.optionalText("html_url");
    // A missing or unreadable date only leaves the time unset, so it does not cost the user the
    // listing.
    repository.updatedAt = parseDate(entry.optionalText("updated_at"));
    return repository;
}

RemoteServiceRepository gitlabProject(const ReplyObject &entry)
{
    RemoteServiceRepository repository;
    repository.id = QStringLiteral("gl-") + QString::number(entry.integer("id"));
    repository.name = entry.text("name");
    repository.fullName = entry.text("path_with_namespace");
    repository.description = entry.optionalText("description").value_or(QString());
    // Only the exact word "public" makes a project public. "internal" and a missing visibility
    // both count as private, the more cautious reading.
    repository.isPrivate = entry.optionalText("visibility") != QLatin1String("public");
    repository.cloneURLHTTPS = entry.text("http_url_to_repo");
    repository.cloneURLSSH = entry.text("ssh_url_to_repo");
    repository.webURL = entry.optionalText("web_url");
    repository.updatedAt = parseDate(entry.optionalText("last_activity_at"));
    return repository;
}

RemoteServiceRepository bitbucketCloudRepository(const ReplyObject &entry)
{
    RemoteServiceRepository repository;
    // The id is a text here, so it is taken as it stands and not through integer().
    repository.id = QStringLiteral("bb-") + entry.text("uuid");
    repository.name = entry.text("name");
    repository.fullName = entry.text("full_name");
    repository.description = entry.optionalText("description").value_or(QString());
    repository.isPrivate = entry.boolean("is_private");
    repository.updatedAt = parseDate(entry.optionalText("updated_on"));
    // Without "links" the entry is still listed, with empty clone addresses and no web address.
    if (const std::optional<ReplyObject> links = entry.optionalObject("links")) {
        const std::optional<QList<ReplyObject>> clone = links->optionalArray("clone");
        repository.cloneURLHTTPS = linkNamed(clone, {"https"});
        repository.cloneURLSSH = linkNamed(clone, {"ssh"});
        // The discarded read of "name" still has an effect: it throws if the field is present but
        // is not a text.
        if (const std::optional<ReplyObject> html = links->optionalObject("html")) {
            (void)html->optionalText("name");
            repository.webURL = html->text("href");
        }
    }
    return repository;
}

RemoteServiceRepository bitbucketServerRepository(const ReplyObject &entry)
{
    RemoteServiceRepository repository;
    repository.id = QStringLiteral("bbs-") + QString::number(entry.integer("id"));
    repository.name = entry.text("name");
    repository.description = entry.optionalText("description").value_or(QString());
    // Comparing the optional with true makes a missing or null "public" count as private; only an
    // explicit true makes the repository public.
    repository.isPrivate = entry.optionalBoolean("public") != true;
    const std::optional<ReplyObject> project = entry.optionalObject("project");
    const QString key = project ? project->text("key") : QString();
    // Project key "PRJ" and name "api" give "PRJ/api". Without a project, or with an empty key,
    // the bare name is used, so no full name starts with a slash.
    repository.fullName = key.isEmpty() ? repository.name : key + u'/' + repository.name;
    if (const std::optional<ReplyObject> links = entry.optionalObject("links")) {
        const std::optional<QList<ReplyObject>> clone = links->optionalArray("clone");
        // Either name is accepted for the web clone link; linkNamed() takes whichever comes first
        // in the reply.
        repository.cloneURLHTTPS = linkNamed(clone, {"http", "https"});
        repository.cloneURLSSH = linkNamed(clone, {"ssh"});
        // Only the first link is used, but the loop reads the href of each one, so a malformed
        // later link fails the decoding too. The emptiness test guards front().
        if (const std::optional<QList<ReplyObject>> self = links->optionalArray("self"); self && !self->isEmpty()) {
            for (const ReplyObject &link : *self)
                (void)link.text("href");
            repository.webURL = self->front().text("href");
        }
    }
    return repository;
}

RemoteServiceRepository azureRepository(const ReplyObject &entry)
{
    RemoteServiceRepository repository;
    repository.id = QStringLiteral("ado-") + entry.text("id");
    repository.name = entry.text("name");
    repository.cloneURLHTTPS = entry.optionalText("remoteUrl").value_or(QString());
    repository.cloneURLSSH = entry.optionalText("sshUrl").value_or(QString());
    repository.webURL = entry.optionalText("webUrl");
    // Values for an entry without a project: private, with the bare name as full name. The block
    // below overwrites them when a project is given.
    repository.isPrivate = true;
    repository.fullName = repository.name;
    if (const std::optional<ReplyObject> project = entry.optionalObject("project")) {
        const QString projectName = project->text("name");
        // Description, visibility and date are those of the project, so repositories of one
        // project show the same ones.
        repository.description = project->optionalText("description").value_or(QString());
        // Lower-cased first, so "Public" also counts as public; a missing visibility becomes an
        // empty text and therefore private.
        repository.isPrivate
            = project->optionalText("visibility").value_or(QString()).toLower() != QLatin1String("public");
        repository.updatedAt = parseDate(project->optionalText("lastUpdateTime"));
        // An empty project name leaves projectName unset and the full name without a leading
        // slash.
        if (!projectName.isEmpty()) {
            repository.fullName = projectName + u'/' + repository.name;
            repository.projectName = projectName;
        }
    }
    return repository;
}

} // namespace

// The first switch builds the address and headers, the shared middle part checks and sends them,
// and the second switch decodes the reply with the same family. The result is all or nothing: an
// entry that fails to decode throws and no partial list is returned. An empty list in the reply
// gives an empty result, not an error.
QList<RemoteServiceRepository> ServiceAccountAPI::fetchRepositories(const ServiceAccount &account,
                                                                    const std::optional<QString> &token,
                                                                    const CancellationToken &cancel)
{
    const ServiceHosts hosts = ServiceHosts::current();
    const ServiceEndpoint endpoint = normalizedEndpoint(account, hosts);
    // normalizedEndpoint() has already tried the provider's default host, so an empty one here
    // means that neither the account nor the defaults name a server.
    if (endpoint.host.isEmpty())
        throw ServiceAPIError::missingConfiguration(
            QStringLiteral("Please configure a server host in Account settings."));
    const ServiceProviderKind kind = effectiveAPIKind(account, hosts);
    // An empty token counts as none. The branches below dereference the token only behind this
    // flag.
    const bool hasToken = token && !token->isEmpty();
    const bool hasUser = !account.username.isEmpty();
    const bool hasOrganization = !account.organization.isEmpty();

    ListingRequest built;
    const Family family = familyOf(kind);
    switch (family) {
    case Family::github: {
        const QString base = githubAPIBase(kind, endpoint, hosts);
        // With a token the address lists what the token's owner can reach, and the account's
        // username plays no part. Without one, only the named user's public repositories can be
        // listed, so a username is then required.
        if (hasToken)
            built.url = base
                + QStringLiteral(
                    "/user/repos?sort=updated&per_page=100&affiliation=owner,collaborator,organization_member");
        else if (hasUser)
            built.url = base + QStringLiteral("/users/") + pathEncoded(account.username)
                + QStringLiteral("/repos?sort=updated&per_page=100");
        else
            throw ServiceAPIError::authenticationFailed(
                QStringLiteral("Add a Personal Access Token or username to list GitHub repositories."));
        built.headers = {{"Accept", "application/vnd.github+json"}, {"User-Agent", "Brindlemoor/1.0"}};
        // Added separately so that a request without a token carries no Authorization header at
        // all.
        if (hasToken)
            built.headers.append(HttpHeader{"Authorization", "Bearer " + token->toUtf8()});
        break;
    }
    case Family::bitbucketCloud: {
        // The organization wins over the username as the workspace. The username still matters
        // when both are set, because it selects the form of the credential below.
        const QString workspace = hasOrganization ? account.organization : account.username;
        if (workspace.isEmpty())
            throw ServiceAPIError::missingConfiguration(
                QStringLiteral("Please enter a Bitbucket workspace or username."));
        built.url = hosts.bitbucketAPIBase + QStringLiteral("/2.0/repositories/") + pathEncoded(workspace)
            + QStringLiteral("?pagelen=100&sort=-updated_on");
        // With a username the token is sent as the password of a Basic credential; without one it
        // is sent as a Bearer token.
        if (hasToken)
            built.headers.append(HttpHeader{
                "Authorization", hasUser ? basicCredential(account.username, *token) : "Bearer " + token->toUtf8()});
        break;
    }
    case Family::bitbucketServer:
        built.url = origin(endpoint) + QStringLiteral("/rest/api/1.0/repos?limit=100");
        if (hasToken)
            built.headers.append(HttpHeader{"Authorization", "Bearer " + token->toUtf8()});
        break;
    // membership=true narrows the list to the account's own projects; without it GitLab would list
    // every project visible on the server.
    case Family::gitlab:
        built.url = origin(endpoint)
            + QStringLiteral("/api/v4/projects?membership=true&order_by=last_activity_at&per_page=100");
        if (hasToken)
            built.headers.append(HttpHeader{"PRIVATE-TOKEN", token->toUtf8()});
        break;
    case Family::azureDevOps: {
        if (!hasToken)
            throw ServiceAPIError::authenticationFailed(
                QStringLiteral("Azure DevOps requires a Personal Access Token (PAT) with Code (Read) scope."));
        // The base is chosen in order: a host that already holds a path ("server/my-org") is used
        // as it is, then the organization is appended, then the username. The username serves only
        // the hosted kind, so an Azure DevOps Server account with neither path nor organization
        // gets the error.
        QString base;
        if (endpoint.host.contains(u'/'))
            base = origin(endpoint);
        else if (hasOrganization)
            base = origin(endpoint) + u'/' + pathEncoded(account.organization);
        else if (kind == ServiceProviderKind::azureDevOps && hasUser)
            base = origin(endpoint) + u'/' + pathEncoded(account.username);
        else
            throw ServiceAPIError::missingConfiguration(
                QStringLiteral("Please enter your Azure DevOps Organization name (e.g. `my-org` from `")
                + defaultHost(ServiceProviderKind::azureDevOps, hosts) + QStringLiteral("/my-org`)."));
        built.url = base + QStringLiteral("/_apis/git/repositories?api-version=7.1");
        built.headers = {{"Authorization", basicCredential(QString(), *token)}, {"Accept", "application/json"}};
        break;
    }
    // The same split as for GitHub: the token's own list, or else the public list of the named
    // user.
    case Family::gitea:
        if (hasToken)
            built.url = origin(endpoint) + QStringLiteral("/api/v1/user/repos?limit=100");
        else if (hasUser)
            built.url = origin(endpoint) + QStringLiteral("/api/v1/users/") + pathEncoded(account.username)
                + QStringLiteral("/repos?limit=100");
        else
            throw ServiceAPIError::authenticationFailed(QStringLiteral("Add a Personal Access Token or username."));
        if (hasToken)
            built.headers.append(HttpHeader{"Authorization", "token " + token->toUtf8()});
        break;
    // Throwing here means nothing is sent, credentials included, to a server whose API is not
    // known.
    case Family::none:
        throw ServiceAPIError::unsupportedOperation(
            QStringLiteral("Custom server `") + endpoint.host
            + QStringLiteral("` does not match a known Git hosting API (GitHub, GitLab, Azure DevOps, Bitbucket, "
                             "Gitea/Forgejo). You can still store credentials here and clone via URL."));
    }

    // The host comes from the account and was joined in as text, so a space or a line break in it
    // is caught here, before any request is built.
    const std::optional<QUrl> url = webURL(built.url);
    if (!url)
        throw ServiceAPIError::missingConfiguration(QStringLiteral("The server address \u201C") + endpoint.host
                                                    + QStringLiteral("\u201D does not make a valid URL."));
    HttpRequest outgoing = request(*url);
    outgoing.headers = built.headers;
    const QByteArray body = executeRequest(outgoing, cancel);

    QList<RemoteServiceRepository> repositories;
    // GitHub, Gitea and GitLab answer with a bare JSON list; the other families wrap it in an
    // object.
    switch (family) {
    case Family::github:
        for (const ReplyObject &entry : replyArray(body))
            repositories.append(githubStyle(entry, "gh-"));
        break;
    case Family::gitea:
        for (const ReplyObject &entry : replyArray(body))
            repositories.append(githubStyle(entry, "fg-"));
        break;
    case Family::gitlab:
        for (const ReplyObject &entry : replyArray(body))
            repositories.append(gitlabProject(entry));
        break;
    // Both Bitbucket APIs keep the list under "values", Azure DevOps under "value". A reply
    // without that key throws, so an unexpected reply is not mistaken for an account without
    // repositories.
    case Family::bitbucketCloud:
        for (const ReplyObject &entry : replyObject(body).array("values"))
            repositories.append(bitbucketCloudRepository(entry));
        break;
    case Family::bitbucketServer:
        for (const ReplyObject &entry : replyObject(body).array("values"))
            repositories.append(bitbucketServerRepository(entry));
        break;
    case Family::azureDevOps: {
        for (const ReplyObject &entry : replyObject(body).array("value"))
            repositories.append(azureRepository(entry));
        // The Azure address asks for no order, so the list is sorted here. Full names start with
        // the project, which keeps a project's repositories together.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Stable, so names that differ only in case, which compare as equal, keep the order of the
        // reply.
        std::stable_sort(repositories.begin(), repositories.end(),
                         [&](const RemoteServiceRepository &a, const RemoteServiceRepository &b) {
                             return collator.compare(a.fullName, b.fullName) < 0;
                         });
        break;
    }
    // Not reached, since the first switch throws for this family.
    case Family::none: break;
    }
    return repositories;
}

} // namespace brindlemoor
