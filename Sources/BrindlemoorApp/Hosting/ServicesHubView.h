#pragma once
// The services hub of a window: a sidebar of the hosting accounts grouped by provider, with the menu
// that adds one, and beside it the selected account with its repositories, SSH keys and settings, or
// the screen that connects a first account. It presents the add-account and create-repository
// sheets and hands clone addresses to the window. The accounts and their loads are the accounts
// state's; the hub keeps only its tab and its open sheets, across switches to other screens.

#include "Credentials/ServiceAccount.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class AppState;
class Confirmer;
class ElidedLabel;
class ServiceAccountEditorView;
class ServiceRepositoriesTab;
class ServiceSSHKeysTab;
class StateObserver;

enum class ServiceAccountDetailTab { repositories, publicKeys, account };

[[nodiscard]] const std::array<ServiceAccountDetailTab, 3> &allServiceAccountDetailTabs();
// The tab's raw value, which is also its title: "Repositories", "Public Keys", "Account".
[[nodiscard]] QString rawValue(ServiceAccountDetailTab tab);
[[nodiscard]] std::optional<ServiceAccountDetailTab> serviceAccountDetailTabFromRawValue(const QString &raw);

// The fixed colour of a provider's avatars, in the light or the dark appearance.
[[nodiscard]] QColor serviceProviderColor(ServiceProviderKind kind, bool dark);

struct ServiceAccountGroup {
    QString header;
    QList<ServiceAccount> items;
    bool operator==(const ServiceAccountGroup &) const = default;
};
// One group per group header in the order the headers first occur, accounts in stored order.
[[nodiscard]] QList<ServiceAccountGroup> groupedServiceAccounts(const QList<ServiceAccount> &accounts);
// The account with the id, else the first; none without accounts.
[[nodiscard]] std::optional<ServiceAccount> selectedServiceAccount(const QList<ServiceAccount> &accounts,
                                                                   const std::optional<QUuid> &selectedId);
// User name, "Org: " and the organization, and host, those not empty, joined by " · ".
[[nodiscard]] QString serviceAccountSubtitle(const ServiceAccount &account);

// One account of the sidebar: its avatar, title and second line, and a warning after a failed load.
class ServiceAccountRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    ServiceAccountRowButton(const ServiceAccount &account, bool selected, bool hasError, QWidget *parent = nullptr);

    [[nodiscard]] const ServiceAccount &account() const { return m_account; }
    [[nodiscard]] bool isSelectedRow() const { return m_selected; }
    [[nodiscard]] bool showsWarning() const { return m_hasError; }
    [[nodiscard]] QString secondLine() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ServiceAccount m_account;
    bool m_selected;
    bool m_hasError;
};

class ServicesHubView final : public QWidget {
    Q_OBJECT
public:
    // `homeDirectory` holds the .ssh folder the keys tab lists.
    ServicesHubView(AppState &state, std::shared_ptr<Confirmer> confirmer, QString homeDirectory = QDir::homePath(),
                    QWidget *parent = nullptr);
    ~ServicesHubView() override;

    [[nodiscard]] ServiceAccountDetailTab detailTab() const { return m_detailTab; }
    void setDetailTab(ServiceAccountDetailTab tab);
    [[nodiscard]] const std::optional<ServiceProviderKind> &addingProvider() const { return m_addingProvider; }
    [[nodiscard]] std::optional<ServiceAccount> selectedAccount() const;
    [[nodiscard]] QList<ServiceAccountGroup> groupedAccounts() const;

    // Opens the add-account sheet for `kind`, ending one that is open.
    void presentAddAccountSheet(ServiceProviderKind kind);
    void presentCreateRemoteRepoSheet();

    // What the tests and the window reach.
    [[nodiscard]] QList<ElidedLabel *> sidebarGroupHeaders() const;
    [[nodiscard]] QList<ServiceAccountRowButton *> accountRows() const;
    [[nodiscard]] QLabel *noAccountsLabel() const { return m_noAccounts; }
    [[nodiscard]] QToolButton *addMenuButton() const { return m_addMenuButton; }
    [[nodiscard]] QToolButton *feedbackButton() const { return m_feedbackButton; }
    [[nodiscard]] bool isShowingConnectScreen() const;
    [[nodiscard]] QWidget *connectScreen() const { return m_connect.page; }
    [[nodiscard]] QList<QPushButton *> connectButtons() const { return m_connect.buttons; }
    [[nodiscard]] ElidedLabel *headerTitle() const { return m_headerTitle; }
    [[nodiscard]] QLabel *headerProvider() const { return m_headerProvider; }
    [[nodiscard]] ElidedLabel *headerSubtitle() const { return m_headerSubtitle; }
    [[nodiscard]] QList<QAbstractButton *> tabButtons() const;
    [[nodiscard]] QWidget *errorBanner() const { return m_banner; }
    [[nodiscard]] QLabel *errorText() const { return m_bannerText; }
    [[nodiscard]] QPushButton *editCredentialsButton() const { return m_editCredentials; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    [[nodiscard]] ServiceRepositoriesTab *repositoriesTab() const { return m_repositoriesTab; }
    [[nodiscard]] ServiceSSHKeysTab *keysTab() const { return m_keysTab; }
    [[nodiscard]] QWidget *accountTab() const { return m_accountTab; }
    // None until an account has been shown.
    [[nodiscard]] ServiceAccountEditorView *accountEditor() const { return m_accountEditor; }
    [[nodiscard]] QWidget *currentTabContent() const;
    [[nodiscard]] QDialog *addAccountSheet() const { return m_addSheet; }
    [[nodiscard]] QDialog *createRemoteRepoSheet() const { return m_createSheet; }

signals:
    // The window opens its clone sheet with the address.
    void cloneRemoteRepoRequested(const QString &cloneURL);
    void openURLRequested(const QUrl &url);
    void feedbackRequested();
    // The version badge pressed while no update is known.
    void updateSettingsRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildConnectScreen();
    QWidget *buildAccountDetail();
    QWidget *buildDetailHeader(QWidget *page);
    QWidget *buildDetailTabs(QWidget *header);
    QWidget *buildBanner(QWidget *page);
    QMenu *providerMenu(QWidget *parent, bool withSymbols);
    void render();
    void renderSidebar(const std::optional<ServiceAccount> &selected);
    void renderDetail(const std::optional<ServiceAccount> &selected);
    void selectAccount(const ServiceAccount &account);
    void refreshAccount(const ServiceAccount &account);
    void accountCreated(const ServiceAccount &account);
    void applyColors();

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    StateObserver *m_observer = nullptr;

    // View state, kept while the hub is hidden.
    ServiceAccountDetailTab m_detailTab = ServiceAccountDetailTab::repositories;
    std::optional<ServiceProviderKind> m_addingProvider;
    QPointer<QDialog> m_addSheet;
    QPointer<QDialog> m_createSheet;

    // What the sidebar shows now, so an unchanged state keeps its rows and their focus.
    struct SidebarContent {
        std::optional<QUuid> selected;
        QList<ServiceAccount> accounts;
        QList<QUuid> failing;

        bool operator==(const SidebarContent &) const = default;
    };
    std::optional<SidebarContent> m_sidebarShown;
    QScrollArea *m_sidebarScroll = nullptr;
    QPointer<QWidget> m_sidebarList;
    QLabel *m_noAccounts = nullptr;
    QToolButton *m_addMenuButton = nullptr;
    QToolButton *m_feedbackButton = nullptr;

    QStackedWidget *m_detail = nullptr;
    // The screen that offers the providers while there is no account.
    struct ConnectScreen {
        QWidget *page = nullptr;
        QLabel *symbol = nullptr;
        QLabel *title = nullptr;
        QLabel *text = nullptr;
        QList<QPushButton *> buttons;
    };
    ConnectScreen m_connect;
    QWidget *m_accountPage = nullptr;
    QWidget *m_headerAvatar = nullptr;
    ElidedLabel *m_headerTitle = nullptr;
    QLabel *m_headerProvider = nullptr;
    ElidedLabel *m_headerSubtitle = nullptr;
    QButtonGroup *m_tabs = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerSymbol = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_editCredentials = nullptr;
    QPushButton *m_retry = nullptr;
    QStackedWidget *m_tabContent = nullptr;
    ServiceRepositoriesTab *m_repositoriesTab = nullptr;
    ServiceSSHKeysTab *m_keysTab = nullptr;
    QWidget *m_accountTab = nullptr;
    ServiceAccountEditorView *m_accountEditor = nullptr;
};

} // namespace brindlemoor
