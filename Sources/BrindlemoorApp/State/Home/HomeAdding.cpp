// Bringing a repository into the home list: adding a folder that holds one, creating one, and
// cloning one into a new folder inside the folder the user picked. A password in a clone URL goes
// to the keyring, never into the new repository's configuration, and leaves it again when the clone fails.

#include "State/Home/HomeState.h"

#include "Credentials/GitCredentialAccount.h"
#include "Credentials/KeychainHelper.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"
#include "Git/UntrustedRead.h"
#include "Platform/FilePaths.h"
#include "Repository/GitRepositoryService.h"
#include "State/AppState.h"
#include "State/Home/RepositoryFolders.h"
#include "State/Session/SessionState.h"
#include "Store/BrindlemoorStore.h"
#include "Support/EngineCall.h"
#include "Support/RepositoryLocating.h"

#include "RecentAutomaticAnswers.h"
#include "Support/LoadSteps.h"

#include <QFileInfo>
#include <QUrl>

namespace brindlemoor {

namespace {

bool isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// The URL git is given: a web URL loses its user name and password, which the credential helper
// then answers from the keyring.
struct CloneSource {
    QString url;
    std::optional<QString> credentialAccount;
    QString password;
    QString hostWithPort;
};

CloneSource cloneSource(const QString &remoteURL)
{
    // Read tolerantly: an address that is not strictly well-formed (a space in its path) must still
    // lose its password before git sees it.
    const QUrl url(remoteURL, QUrl::TolerantMode);
    if (!url.isValid() || !isWebURL(url))
        return {remoteURL, std::nullopt, {}, {}};
    if (url.password().isEmpty())
        return {url.toString(QUrl::FullyEncoded), std::nullopt, {}, {}};
    QString host = url.host();
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    QUrl bare = url;
    bare.setUserInfo(QString());
    return {bare.toString(QUrl::FullyEncoded), GitCredentialAccount::https(host, url.userName()), url.password(), host};
}

// The password of the URL in the keyring for the length of one clone. Unless the clone succeeded,
// nothing was cloned that needs it, and the keyring goes back to what it held.
class ClonePassword final {
public:
    explicit ClonePassword(const CloneSource &source)
        : m_account(*source.credentialAccount),
          m_answered{m_account, RecentAutomaticAnswers::usernameKey(source.hostWithPort)},
          m_recent(RecentAutomaticAnswers::defaultFilePath())
    {
        m_earlier = m_keyring.secret(m_account);
        m_keyring.save(source.password, m_account);
        // The helper declines what it answered in the last minute, taking it for rejected; the
        // password was given just now, so it is offered (a clone that failed before otherwise
        // left the next one waiting on a prompt), and afterwards the entry put back is too.
        m_recent.forget(m_answered);
    }
    ClonePassword(const ClonePassword &) = delete;
    ClonePassword &operator=(const ClonePassword &) = delete;
    ~ClonePassword()
    {
        if (m_kept)
            return;
        // A keyring that refuses now leaves the password there; the clone's own failure is what is shown.
        (void)EngineCall::runHere(
            [this](const CancellationToken &) {
                if (m_earlier)
                    m_keyring.save(*m_earlier, m_account);
                else
                    m_keyring.remove(m_account);
            },
            CancellationToken());
        m_recent.forget(m_answered);
    }
    void keep() { m_kept = true; }

private:
    QString m_account;
    QStringList m_answered;
    RecentAutomaticAnswers m_recent;
    KeychainGitCredentialStore m_keyring;
    std::optional<QString> m_earlier;
    bool m_kept = false;
};

} // namespace

void HomeState::addLocalRepository(const QString &folder, const std::optional<QString> &folderId, bool openAfter,
                                   std::function<void()> done)
{
    const auto finish = [done] {
        LoadSteps::finish(done);
    };
    const std::optional<QString> bookmarkFolder = folderId ? folderId : selectedFolderFilterId.get();
    const QString folderName = QFileInfo(standardizedPath(folder)).fileName();
    const std::shared_ptr<GitRunner> runner = m_app.runner();
    // Before any trust: git is held up by nothing the folder names for long.
    locateRepository(
        this, folder, UntrustedRead::runner(*runner),
        [this, bookmarkFolder, folderName, openAfter, finish, runner](const EngineOutcome<RepositoryContext> &resolved) {
            if (!resolved.value) {
                if (resolved.error)
                    m_app.lastError = resolved.error;
                m_app.statusMessage = QStringLiteral("Not a Git repository: ") + folderName;
                finish();
                return;
            }
            const QString root = resolved.value->worktreeRoot;
            BrindlemoorStore &store = *m_app.store();
            const EngineOutcome<std::monostate> recorded = EngineCall::runHere(
                [&](const CancellationToken &) {
                    (void)store.upsertBookmark(QFileInfo(root).fileName(), root, bookmarkFolder);
                },
                CancellationToken());
            if (!recorded.value) {
                // Recording failed, which says nothing about whether the folder holds a repository.
                m_app.lastError = recorded.error;
                m_app.statusMessage = QStringLiteral("Could not add repository: ") + folderName;
                finish();
                return;
            }
            reloadFoldersAndBookmarks();
            const quint64 ticket = ++m_summaryTickets[int(SummaryKind::bookmarks)][standardizedPath(root)];
            EngineCall::start(
                this,
                [root, runner](const CancellationToken &token) {
                    return GitRepositoryService::quickSummary(root, *runner, token);
                },
                [this, root, openAfter, finish, ticket](EngineOutcome<std::optional<RepoSummaryStatus>> summary) {
                    // A summary read started after this one has the newer word.
                    const bool newest =
                        m_summaryTickets[int(SummaryKind::bookmarks)].value(standardizedPath(root)) == ticket;
                    if (summary.value && *summary.value && newest)
                        repoSummaries.mutate([&](QMap<QString, RepoSummaryStatus> &summaries) {
                            summaries.insert(standardizedPath((*summary.value)->path), **summary.value);
                        });
                    m_app.lastError = std::nullopt;
                    m_app.statusMessage = QStringLiteral("Added ") + QFileInfo(root).fileName();
                    if (openAfter) {
                        m_app.session().openRepository(root, true, finish);
                        return;
                    }
                    finish();
                });
        });
}

void HomeState::createNewRepository(const QString &folder, const QString &defaultBranch,
                                    const std::optional<QString> &folderId, std::function<void()> done)
{
    EngineCall::start(
        this,
        [folder, defaultBranch, runner = m_app.runner()](const CancellationToken &token) {
            return GitRepositoryService::initRepository(folder, defaultBranch, *runner, token);
        },
        [this, folderId, done](EngineOutcome<QString> outcome) {
            if (!outcome.value) {
                if (outcome.error)
                    m_app.lastError = outcome.error;
                LoadSteps::finish(done);
                return;
            }
            addLocalRepository(*outcome.value, folderId, true, done);
        });
}

void HomeState::cloneRepositoryInto(const QString &remoteURL, const QString &destination,
                                    const std::optional<QString> &folderId, std::function<void()> done)
{
    if (const std::optional<QString> problem = RepositoryFolders::folderNameProblem(QFileInfo(destination).fileName())) {
        m_app.lastError = *problem;
        m_app.statusMessage = QStringLiteral("Clone failed");
        LoadSteps::finish(done);
        return;
    }
    const QUuid activity = m_app.beginActivity(QStringLiteral("Cloning repository…"), std::nullopt, 0);
    m_app.statusMessage =
        QStringLiteral("Cloning ") + GitTranscriptEntry::redactCredentials(remoteURL) + QChar(0x2026);
    m_app.lastError = std::nullopt;
    const AppState::ProgressReader progress = m_app.activityProgress(activity, QStringLiteral("Cloning repository…"));
    EngineCall::start(
        this,
        [source = cloneSource(remoteURL), destination, runner = m_app.runner(), progress](const CancellationToken &token) {
            if (!source.credentialAccount)
                return GitRepositoryService::clone(source.url, destination, *runner, token, progress);
            ClonePassword password(source);
            QString cloned = GitRepositoryService::clone(source.url, destination, *runner, token, progress);
            password.keep();
            return cloned;
        },
        [this, activity, folderId, done](EngineOutcome<QString> outcome) {
            if (!outcome.value) {
                m_app.endActivity(activity, std::nullopt);
                if (outcome.error)
                    m_app.lastError = outcome.error;
                m_app.statusMessage = QStringLiteral("Clone failed");
                LoadSteps::finish(done);
                return;
            }
            m_app.endActivity(activity, QStringLiteral("Cloned ") + QFileInfo(*outcome.value).fileName());
            addLocalRepository(*outcome.value, folderId, true, done);
        });
}

} // namespace brindlemoor
