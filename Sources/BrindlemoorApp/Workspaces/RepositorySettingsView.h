#pragma once
// The repository settings workspace: the per-repository identity override, the remotes with their
// add and edit-address sheets and the removal question, and the facts of the git in use and of the
// repository's folders with the button that tunes the repository for speed.

#include "State/Session/SessionState.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace brindlemoor {

class AppState;
class Confirmer;
class StateObserver;
struct RemoteInfo;

class RepositorySettingsView final : public QWidget {
    Q_OBJECT
public:
    RepositorySettingsView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~RepositorySettingsView() override;

    // An address with its sign-in part hidden, as every text of this screen shows it.
    [[nodiscard]] static QString maskedURL(const QString &url);

    void saveIdentity();
    void resetIdentity();
    // The sheets, window-modal; each closes before its action runs.
    void showAddRemoteSheet();
    void showEditURLSheet(const RemoteInfo &remote);
    void fetchRemote(const RemoteInfo &remote);
    // Asks first.
    void removeRemote(const RemoteInfo &remote);
    void optimize();

    [[nodiscard]] QDialog *openSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The parts of the page, top to bottom: the capped column inside the scroll area, the identity,
    // the remotes and the engine's facts.
    [[nodiscard]] QVBoxLayout *buildScrollingColumn(QVBoxLayout &layout);
    [[nodiscard]] QWidget *buildIdentity(QWidget *column);
    [[nodiscard]] QWidget *buildRemotes(QWidget *column);
    [[nodiscard]] QWidget *buildEngine(QWidget *column);
    void render();
    void fillIdentityFields();
    void renderRemotes();
    void updateSaveIdentity();
    [[nodiscard]] QDialog *makeSheet(const QString &title, QLineEdit *&first, QLineEdit *&second,
                                     const QString &actionTitle);

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    QLineEdit *m_userName;
    QLineEdit *m_userEmail;
    QPushButton *m_saveIdentity;
    QLabel *m_remotesTitle;
    QWidget *m_remotesBox;
    QVBoxLayout *m_remoteRows;
    QList<RemoteInfo> m_shownRemotes;
    bool m_remotesShown = false;
    QLabel *m_gitExecutable;
    QLabel *m_gitVersion;
    QLabel *m_worktreeRoot;
    QLabel *m_commonGitDir;
    QPointer<QDialog> m_sheet;
    // Whose identity the fields were filled from, and the identity they follow.
    std::optional<std::optional<QString>> m_filledRoot;
    UserIdentity m_followedIdentity;
    QString m_newRemoteName = QStringLiteral("origin");
    QString m_newRemoteURL;
    StateObserver *m_observer;
};

} // namespace brindlemoor
