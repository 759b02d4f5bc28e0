#pragma once
// The services hub's list of an account's remote repositories: a header with the create button, the
// count and a refresh button, then one row per repository narrowed and ranked by the window's
// search text, or a message when there is nothing to list. Rows open a repository's web page and
// hand its clone address to the window.

#include "Credentials/ServiceAccount.h"

// The tab hands out its buttons and labels, so their headers come with it.
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace brindlemoor {

class AppState;
class BusyIndicator;
class StateObserver;

// The repositories to list for `query`: all in stored order for a blank query, else those that match
// by name, description, full name or project, best first, equal scores in stored order.
[[nodiscard]] QList<RemoteServiceRepository> filteredServiceRepositories(const QList<RemoteServiceRepository> &repositories,
                                                                         const QString &query);
// "1 repository", "0 repositories".
[[nodiscard]] QString repositoryCountText(qsizetype count);
// The web page of a repository that may be opened in a browser: http or https in any case, else none.
[[nodiscard]] std::optional<QUrl> repositoryWebPage(const RemoteServiceRepository &repository);

class RemoteRepositoryRowView final : public QWidget {
    Q_OBJECT
public:
    RemoteRepositoryRowView(const RemoteServiceRepository &repo, CloneProtocolPreference cloneProtocol,
                            QWidget *parent = nullptr);

    [[nodiscard]] const RemoteServiceRepository &repository() const { return m_repo; }
    [[nodiscard]] QPushButton *cloneButton() const { return m_clone; }
    // None when the repository has no web page to open.
    [[nodiscard]] QToolButton *openButton() const { return m_open; }
    // The texts shown, top to bottom and left to right, for tests and the screen reader.
    [[nodiscard]] QStringList shownTexts() const;
    [[nodiscard]] bool showsLock() const { return m_lock != nullptr; }

signals:
    void cloneRequested();
    void openRequested(const QUrl &url);

protected:
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QWidget *buildLockSlot(const RemoteServiceRepository &repo);
    [[nodiscard]] QLayout *buildTexts(const RemoteServiceRepository &repo);
    void addButtons(QHBoxLayout *row, const RemoteServiceRepository &repo, CloneProtocolPreference cloneProtocol);
    void applyColors();

    RemoteServiceRepository m_repo;
    QLabel *m_lock = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_pill = nullptr;
    QList<QPair<QWidget *, int>> m_texts; // label and its colour role: 0 primary, 1 secondary, 2 tertiary
    QToolButton *m_open = nullptr;
    QPushButton *m_clone = nullptr;
};

class ServiceRepositoriesTab final : public QWidget {
    Q_OBJECT
public:
    explicit ServiceRepositoriesTab(AppState &state, QWidget *parent = nullptr);
    ~ServiceRepositoriesTab() override;

    // The account listed; none shows nothing.
    void setAccount(const std::optional<ServiceAccount> &account);

    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] BusyIndicator *busyIndicator() const { return m_busy; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] QLabel *emptyMessage() const { return m_emptyMessage; }
    [[nodiscard]] QPushButton *fetchButton() const { return m_fetch; }
    [[nodiscard]] bool isShowingList() const;
    // The rows made so far: a long list makes its rows as it is scrolled or tabbed towards them.
    [[nodiscard]] QList<RemoteRepositoryRowView *> rows() const;
    // How many listed repositories have no row yet.
    [[nodiscard]] qsizetype pendingRowCount() const { return m_pending.size(); }

signals:
    void createRepositoryRequested();
    void cloneRequested(const QString &cloneURL);
    void openURLRequested(const QUrl &url);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void showRows(const QList<RemoteServiceRepository> &repositories, CloneProtocolPreference cloneProtocol);
    void appendRows(qsizetype count);
    void appendRowsWhenNeeded();
    void refresh();
    void applyColors();

    AppState &m_state;
    std::optional<ServiceAccount> m_account;
    // What the rows show now, so a change elsewhere in the state keeps them (and the focus) as they are.
    std::optional<QPair<QList<RemoteServiceRepository>, CloneProtocolPreference>> m_shown;

    QLabel *m_caption = nullptr;
    QPushButton *m_create = nullptr;
    BusyIndicator *m_busy = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_rowsHost;
    QVBoxLayout *m_rowsLayout = nullptr;
    // The listed repositories without a row yet, in display order, and the protocol of their rows.
    QList<RemoteServiceRepository> m_pending;
    CloneProtocolPreference m_pendingProtocol = CloneProtocolPreference::https;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_emptyMessage = nullptr;
    QPushButton *m_fetch = nullptr;
};

} // namespace brindlemoor
