/*
 * Builds the GitHub replies that pull-request tests feed to a loopback server and sets up the
 * window that asks for them. The page builder and the check-runs target both take the head commit
 * from headOf, so the target computed for a number fits the page replayed for it. SetUp needs its
 * order: the server's endpoints go into the setup before the state is made, and the detected
 * remote is set after the repository is shown. A token saved by a test is noted by its key, and
 * TearDown saves an empty one over it.
 */
#include "State/PullRequests/PullRequestsTestSupport.h"

#include "Credentials/KeychainHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brindlemoor::test {

QString headOf(int number)
{
    // headOf(7) is 39 zeros and a 7, as long as a SHA-1 id in hex.
    return QStringLiteral("%1").arg(number, 40, 10, QLatin1Char('0'));
}

QByteArray githubPulls(std::initializer_list<int> numbers)
{
    QJsonArray pulls;
    for (const int number : numbers) {
        pulls.append(QJsonObject{
            {QStringLiteral("number"), number},
            {QStringLiteral("state"), QStringLiteral("open")},
            {QStringLiteral("title"), QStringLiteral("Change %1").arg(number)},
            {QStringLiteral("html_url"), QStringLiteral("https://github.example/octo/app/pull/%1").arg(number)},
            {QStringLiteral("head"),
             QJsonObject{{QStringLiteral("ref"), QStringLiteral("topic-%1").arg(number)},
                         {QStringLiteral("sha"), headOf(number)}}},
            {QStringLiteral("base"), QJsonObject{{QStringLiteral("ref"), QStringLiteral("main")}}},
        });
    }
    return QJsonDocument(pulls).toJson(QJsonDocument::Compact);
}

QByteArray githubCheckRunsTarget(int number)
{
    return HostingReplayServer::apiPath(HostingProviderKind::github) + "/commits/" + headOf(number).toUtf8()
        + "/check-runs?per_page=100";
}

CannedResponse githubPage(std::initializer_list<int> numbers, const QByteArray &nextTarget)
{
    CannedResponse response = CannedResponse::json(githubPulls(numbers));
    // Without a rel="next" link a client has no further page to ask for.
    if (!nextTarget.isEmpty())
        response.headers.append({"Link", "<{{base}}" + nextTarget + ">; rel=\"next\""});
    return response;
}

QList<qint64> numbersOf(const QList<PullRequestItem> &items)
{
    QList<qint64> numbers;
    for (const PullRequestItem &item : items)
        numbers.append(item.number);
    return numbers;
}

HostingReplayServer::Handler HeldReply::holding(CannedResponse response)
{
    return [gate = m_gate, response](const ReceivedRequest &) {
        // Counted before the acquire, so a test that sees waiting() at 1 knows the request has
        // arrived and is about to block.
        ++gate->waiting;
        gate->semaphore.acquire();
        --gate->waiting;
        return response;
    };
}

void PullRequestsTest::SetUp()
{
    repository.commitFile(QStringLiteral("README"), "hello\n", QStringLiteral("first"));
    AppStateSetup setup = harness.setup();
    setup.hostingEndpoints = server.endpoints();
    state = harness.make(std::move(setup));
    showRepository(*state, repository.path());
    prs().detectedRemote = server.remote(HostingProviderKind::github);
}

void PullRequestsTest::TearDown()
{
    for (const QString &key : std::as_const(savedKeys))
        KeychainHelper::saveToken(QString(), key);
}

void PullRequestsTest::saveToken(const QString &key, const QString &token)
{
    KeychainHelper::saveToken(token, key);
    savedKeys.append(key);
}

int PullRequestsTest::requestsTo(const QByteArray &methodAndTarget) const
{
    return int(server.requestLines().count(methodAndTarget));
}

} // namespace brindlemoor::test
