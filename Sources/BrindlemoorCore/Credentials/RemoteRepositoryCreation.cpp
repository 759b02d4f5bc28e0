// Creating an empty repository on the account's service, for the GitHub, GitLab, Gitea-family and
// Azure DevOps APIs.

#include "Credentials/ServiceAPIRequests.h"
#include "Credentials/ServiceAccountAPI.h"

#include <QJsonDocument>

namespace brindlemoor {

using namespace service_api;

namespace {

// The created repository as the reply describes it. The service has created it by the time it
// answers 2xx, so a reply that lacks a field (or is no JSON object at all) still reports the
// repository, filled from what the request said.
class CreatedReply final {
public:
    // A body that does not parse gives a null document, and a JSON list has no object either; both
    // leave m_object empty, so each reader below falls back instead of throwing.
    explicit CreatedReply(const QByteArray &body)
    {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        m_object = document.object();
    }
    // A missing key, a JSON null and a value of another type all give the fallback. An empty
    // string in the reply is kept, since it is still a text.
    [[nodiscard]] QString text(const char *key, const QString &fallback = {}) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return value.isString() ? value.toString() : fallback;
    }
    // Keeps "not given" apart from "given but empty", which text() with its default fallback
    // cannot do.
    [[nodiscard]] std::optional<QString> optionalText(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    [[nodiscard]] bool boolean(const char *key, bool fallback) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return value.isBool() ? value.toBool() : fallback;
    }
    // The id as the service gives it (a number or a text), or none.
    [[nodiscard]] std::optional<QString> identifier(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        // Goes through qint64 because QString::number on a double switches to exponent form:
        // 12345678 would become "1.23457e+07" instead of "12345678".
        if (value.isDouble())
            return QString::number(static_cast<qint64>(value.toDouble()));
        return std::nullopt;
    }

private:
    QJsonObject m_object;
};

} // namespace

// Checks what it can before the POST, because the request creates something on the service that no
// code here takes back. One switch on the family builds the request, a second one reads the reply
// with that family's field names; an error from executeRequest() passes through to the caller.
RemoteServiceRepository ServiceAccountAPI::createRemoteRepository(const ServiceAccount &account,
                                                                  const std::optional<QString> &token,
                                                                  const QString &name, const QString &description,
                                                                  bool isPrivate, const QString &azureProject,
                                                                  const CancellationToken &cancel)
{
    // Has to come first: each branch of the request switch dereferences the token.
    if (!token || token->isEmpty())
        throw ServiceAPIError::authenticationFailed(
            QStringLiteral("Creating a remote repository requires a Personal Access Token."));
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        throw ServiceAPIError::missingConfiguration(QStringLiteral("Repository name cannot be empty."));
    // Read once, so the endpoint, the kind and the API base are all worked out from the same set
    // of hosts.
    const ServiceHosts hosts = ServiceHosts::current();
    const ServiceEndpoint endpoint = normalizedEndpoint(account, hosts);
    const ServiceProviderKind kind = effectiveAPIKind(account, hosts);
    const Family family = familyOf(kind);
    // Both switches below rely on this gate, as their default branch means Azure DevOps. A family
    // let through here without a case of its own would be sent the Azure request.
    if (family != Family::github && family != Family::gitlab && family != Family::gitea
        && family != Family::azureDevOps)
        throw ServiceAPIError::unsupportedOperation(
            QStringLiteral("Creating repositories via API is not supported for ") + displayName(account.provider)
            + u'.');
    const QString project = azureProject.trimmed();
    // The project is a segment of the Azure address and the first part of the full name, so an
    // empty one cannot be passed on. The other families ignore it.
    if (family == Family::azureDevOps && project.isEmpty())
        throw ServiceAPIError::missingConfiguration(
            QStringLiteral("Azure DevOps requires a Project name when creating a repository."));

    QString urlText;
    QString invalidMessage;
    QList<HttpHeader> headers;
    // The name is the one field all four families share. Visibility differs in form: GitHub and
    // Gitea take a boolean "private", GitLab a word under "visibility".
    QJsonObject body{{QStringLiteral("name"), trimmedName}};
    switch (family) {
    case Family::github:
        urlText = githubAPIBase(kind, endpoint, hosts) + QStringLiteral("/user/repos");
        invalidMessage = QStringLiteral("Invalid GitHub API URL.");
        headers = {{"Authorization", "Bearer " + token->toUtf8()}, {"Accept", "application/vnd.github+json"}};
        body.insert(QStringLiteral("description"), description);
        body.insert(QStringLiteral("private"), isPrivate);
        break;
    case Family::gitlab:
        urlText = origin(endpoint) + QStringLiteral("/api/v4/projects");
        invalidMessage = QStringLiteral("Invalid GitLab API URL.");
        headers = {{"PRIVATE-TOKEN", token->toUtf8()}};
        body.insert(QStringLiteral("description"), description);
        body.insert(QStringLiteral("visibility"), isPrivate ? QStringLiteral("private") : QStringLiteral("public"));
        break;
    case Family::gitea:
        urlText = origin(endpoint) + QStringLiteral("/api/v1/user/repos");
        invalidMessage = QStringLiteral("Invalid API URL.");
        headers = {{"Authorization", "token " + token->toUtf8()}};
        body.insert(QStringLiteral("description"), description);
        body.insert(QStringLiteral("private"), isPrivate);
        break;
    // Azure DevOps takes the project from the path, not from the body: project "Web App" gives
    // ".../Web%20App/_apis/git/repositories".
    default:
        urlText = azureDevOpsBase(account, endpoint) + u'/' + pathEncoded(project)
            + QStringLiteral("/_apis/git/repositories?api-version=7.1");
        invalidMessage = QStringLiteral("Invalid Azure DevOps API URL.");
        // The user part is empty and the token stands as the password, so the encoded text is ":"
        // followed by the token.
        headers = {{"Authorization", basicCredential(QString(), *token)}};
        break;
    }
    // The address was joined as plain text from the account's host, so this is the point where a
    // malformed one is stopped, with the message its family chose.
    const std::optional<QUrl> url = webURL(urlText);
    if (!url)
        throw ServiceAPIError::missingConfiguration(invalidMessage);
    // Appended after the switch because each case assigns the whole list and would drop a header
    // added earlier.
    headers.append(HttpHeader{"Content-Type", "application/json"});

    HttpRequest outgoing = request(*url, "POST");
    outgoing.headers = headers;
    outgoing.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Throws for a status outside 2xx, so the code below runs only once the service has accepted
    // the request.
    const CreatedReply reply(executeRequest(outgoing, cancel));

    RemoteServiceRepository created;
    // The order of these fields matters, as each falls back on the one before. For "demo" on
    // GitHub with an empty reply, name is "demo", fullName is "demo" and id is "gh-demo".
    created.name = reply.text("name", trimmedName);
    created.updatedAt = QDateTime::currentDateTimeUtc();
    switch (family) {
    case Family::github:
    case Family::gitea: {
        created.fullName = reply.text("full_name", created.name);
        // These are the tags the listing uses, so a repository with id 42 is "gh-42" both here and
        // when it is listed later.
        const char *tag = family == Family::github ? "gh-" : "fg-";
        created.id = QLatin1String(tag) + reply.identifier("id").value_or(created.fullName);
        created.description = reply.text("description", description);
        created.isPrivate = reply.boolean("private", isPrivate);
        // A missing address stays empty here and raises no error; cloneURL() is what refuses an
        // empty one.
        created.cloneURLHTTPS = reply.text("clone_url");
        created.cloneURLSSH = reply.text("ssh_url");
        created.webURL = reply.optionalText("html_url");
        break;
    }
    case Family::gitlab:
        created.fullName = reply.text("path_with_namespace", created.name);
        created.id = QStringLiteral("gl-") + reply.identifier("id").value_or(created.fullName);
        created.description = reply.text("description", description);
        // Taken from the request: the listing shows that GitLab describes visibility with a word,
        // which boolean() would not read.
        created.isPrivate = isPrivate;
        created.cloneURLHTTPS = reply.text("http_url_to_repo");
        created.cloneURLSSH = reply.text("ssh_url_to_repo");
        created.webURL = reply.optionalText("web_url");
        break;
    default:
        // Same "project/name" form as azureRepository() builds, for example "Web/api"; without an
        // id in the reply, the id becomes "ado-Web/api".
        created.fullName = project + u'/' + created.name;
        created.id = QStringLiteral("ado-") + reply.identifier("id").value_or(created.fullName);
        created.description = description;
        created.isPrivate = true;
        created.cloneURLHTTPS = reply.text("remoteUrl");
        created.cloneURLSSH = reply.text("sshUrl");
        created.webURL = reply.optionalText("webUrl");
        created.projectName = project;
        break;
    }
    return created;
}

} // namespace brindlemoor
