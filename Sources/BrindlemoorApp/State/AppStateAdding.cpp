// Bringing a repository into the home list: adding a folder that holds one, creating one, and
// cloning one into a new folder inside the folder the user picked. A password in a clone URL goes
// to the keyring, never into the new repository's configuration, and leaves it again when the clone fails.

#include "State/AppState.h"
#include "State/Session/SessionState.h"

#include "Credentials/GitCredentialAccount.h"
#include "Credentials/KeychainHelper.h"
#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"
#include "Git/RepositoryContext.h"
#include "Platform/FilePaths.h"
#include "Repository/GitRepositoryService.h"
#include "Support/EngineCall.h"

#include "RecentAutomaticAnswers.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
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
    // Set only when the URL carried a password; the clone's worker uses it to decide whether the
    // keyring is involved at all.
    std::optional<QString> credentialAccount;
    QString password;
    QString hostWithPort;
};

// Anything but a valid web URL with a password is handed back exactly as typed, including a web
// URL with just a user name. Otherwise the parts are split: git gets the bare URL, and the account
// and password go to the keyring.
CloneSource cloneSource(const QString &remoteURL)
{
    const QUrl url(remoteURL, QUrl::StrictMode);
    if (!url.isValid() || !isWebURL(url) || url.password().isEmpty())
        return {remoteURL, std::nullopt, {}, {}};
    QString host = url.host();
    // The port is part of the account's host only when the URL names one: host "git" with port
    // 8443 gives "git:8443", without a port it stays "git".
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    QUrl bare = url;
    bare.setUserInfo(QString());
    return {bare.toString(QUrl::FullyEncoded), GitCredentialAccount::https(host, url.userName()), url.password(), host};
}

} // namespace

// Yields one folder name and never an empty one. "owner/name.git/" loses its slash, then is cut to
// "name.git" and then to "name".
QString AppState::cloneFolderName(const QString &remoteURL)
{
    QString path = remoteURL.trimmed();
    const QUrl url(path);
    // A one-letter scheme is taken for a drive letter, not a URL. "C:/work/name" goes on to the
    // colon rule below, which leaves "/work/name" and so "name".
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        path = url.path();
    else if (const qsizetype colon = path.indexOf(QLatin1Char(':')); colon > 0 && !path.startsWith(QLatin1Char('/')))
        path = path.mid(colon + 1); // user@host:owner/name.git
    // Trailing slashes go first, as the last section of "owner/name/" would be empty.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString name = path.section(QLatin1Char('/'), -1);
    if (name.endsWith(QLatin1String(".git"), Qt::CaseInsensitive))
        name.chop(4);
    // "." and ".." would make the destination the parent folder itself or the one above it. A bare
    // ".git" ends up empty after the cut and gets the fallback name too.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("repository");
    return name;
}

// Two worker calls in a row: the first finds the repository root, the second its summary, with the
// bookmark written in between. Each ending goes through finish, except that with openAfter it is
// passed to openRepository to call.
void AppState::addLocalRepository(const QString &folder, const std::optional<QString> &folderId, bool openAfter,
                                  std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    // Read before the worker starts, so changing the folder filter meanwhile does not move the
    // bookmark elsewhere.
    const std::optional<QString> bookmarkFolder = folderId ? folderId : selectedFolderFilterId.get();
    const QString folderName = QFileInfo(standardizedPath(folder)).fileName();
    EngineCall::start(
        this,
        [folder, runner = m_runner](const CancellationToken &token) {
            return RepositoryContext::resolve(folder, *runner, token).worktreeRoot;
        },
        [this, bookmarkFolder, folderName, openAfter, finish](EngineOutcome<QString> resolved) {
            if (resolved.value) {
                try {
                    // The bookmark takes the resolved worktree root and its name, which can differ
                    // from the folder that was picked.
                    const QString &root = *resolved.value;
                    (void)m_store->upsertBookmark(QFileInfo(root).fileName(), root, bookmarkFolder);
                } catch (...) {
                    // Recording failed, which says nothing about whether the folder holds a repository.
                    lastError = ErrorText::of(std::current_exception());
                    statusMessage = QStringLiteral("Could not add repository: ") + folderName;
                    finish();
                    return;
                }
            }
            // An outcome can lack both value and error; lastError then keeps what it held and only
            // the status text tells of the failure.
            if (!resolved.value) {
                if (resolved.error)
                    lastError = resolved.error;
                statusMessage = QStringLiteral("Not a Git repository: ") + folderName;
                finish();
                return;
            }
            const QString root = *resolved.value;
            // Reloaded before the summary is asked for, so the new entry does not have to wait for
            // it.
            reloadFoldersAndBookmarks();
            EngineCall::start(
                this,
                [root, runner = m_runner](const CancellationToken &token) {
                    return GitRepositoryService::quickSummary(root, *runner, token);
                },
                [this, root, openAfter, finish](EngineOutcome<std::optional<RepoSummaryStatus>> summary) {
                    // A missing summary does not undo the adding: the bookmark is already stored,
                    // so the status still says "Added" and the repository still opens.
                    if (summary.value && *summary.value)
                        repoSummaries.mutate([&](QMap<QString, RepoSummaryStatus> &summaries) {
                            summaries.insert(standardizedPath((*summary.value)->path), **summary.value);
                        });
                    lastError = std::nullopt;
                    statusMessage = QStringLiteral("Added ") + QFileInfo(root).fileName();
                    if (openAfter) {
                        session().openRepository(root, true, finish);
                        return;
                    }
                    finish();
                });
        });
}

// After the init it continues as an added folder that is opened afterwards, and done travels
// along. On a failure done is called here, with lastError set if there is an error text.
void AppState::createNewRepository(const QString &folder, const QString &defaultBranch,
                                   const std::optional<QString> &folderId, std::function<void()> done)
{
    EngineCall::start(
        this,
        [folder, defaultBranch, runner = m_runner](const CancellationToken &token) {
            return GitRepositoryService::initRepository(folder, defaultBranch, *runner, token);
        },
        [this, folderId, done](EngineOutcome<QString> outcome) {
            if (!outcome.value) {
                if (outcome.error)
                    lastError = outcome.error;
                if (done)
                    done();
                return;
            }
            addLocalRepository(*outcome.value, folderId, true, done);
        });
}

// The worker clones and looks after the keyring; the callback then hands the new folder to
// addLocalRepository. On success done is therefore called from there, not when the clone itself
// ends.
void AppState::cloneRepository(const QString &remoteURL, const QString &parentFolder,
                               const std::optional<QString> &folderId, std::function<void()> done)
{
    const QUuid activity = beginActivity(QStringLiteral("Cloning repository…"), std::nullopt, 0);
    // The URL as typed may hold a password, and this text is shown on screen.
    statusMessage = QStringLiteral("Cloning ") + GitTranscriptEntry::redactCredentials(remoteURL) + QChar(0x2026);
    lastError = std::nullopt;
    const QString destination = QDir(parentFolder).filePath(cloneFolderName(remoteURL));
    EngineCall::start(
        this,
        [source = cloneSource(remoteURL), destination, runner = m_runner](const CancellationToken &token) {
            if (!source.credentialAccount)
                return GitRepositoryService::clone(source.url, destination, *runner, token);
            KeychainGitCredentialStore keyring;
            // Must be read before the save below overwrites it, as it is what a failed clone puts
            // back.
            const std::optional<QString> earlier = keyring.secret(*source.credentialAccount);
            // Saved before git starts, because the bare URL no longer carries the password and the
            // helper has to find it in the keyring. After a successful clone it stays there.
            keyring.save(source.password, *source.credentialAccount);
            // The helper declines what it answered in the last minute, taking it for rejected; the
            // password was given just now, so it is offered (a clone that failed before otherwise
            // left the next one waiting on a prompt), and afterwards the entry put back is too.
            const RecentAutomaticAnswers recent(RecentAutomaticAnswers::defaultFilePath());
            // Two answers are remembered separately, the one for the account and the one for the
            // host's user name, so both must be forgotten.
            const QStringList answered{*source.credentialAccount, RecentAutomaticAnswers::usernameKey(source.hostWithPort)};
            recent.forget(answered);
            try {
                return GitRepositoryService::clone(source.url, destination, *runner, token);
            } catch (...) {
                // Nothing was cloned that needs the password: the keyring goes back to what it held.
                try {
                    // An account that had no entry before is removed rather than left with the
                    // password that was just tried. An exception while putting things back is
                    // swallowed, so the rethrow below still reports why the clone failed.
                    if (earlier)
                        keyring.save(*earlier, *source.credentialAccount);
                    else
                        keyring.remove(*source.credentialAccount);
                } catch (const std::exception &) {
                }
                recent.forget(answered);
                throw;
            }
        },
        [this, activity, folderId, done](EngineOutcome<QString> outcome) {
            if (!outcome.value) {
                endActivity(activity, std::nullopt);
                if (outcome.error)
                    lastError = outcome.error;
                statusMessage = QStringLiteral("Clone failed");
                if (done)
                    done();
                return;
            }
            endActivity(activity, QStringLiteral("Cloned ") + QFileInfo(*outcome.value).fileName());
            addLocalRepository(*outcome.value, folderId, true, done);
        });
}

} // namespace brindlemoor
