#pragma once
// The services hub's account tab: edits one account's host, user name, organisation, display name
// and clone protocol, takes a new access token, saves and then tests the connection by loading the
// account, and deletes the account after asking.

#include "Credentials/ServiceAccount.h"
#include "Theme/ViewTheme.h"

#include <QScrollArea>

#include <memory>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace brindlemoor {

class AccountsState;
class AccountFormGrid;
class BusyIndicator;
class CloneProtocolPicker;
class Confirmer;
class StateObserver;
class ThemedTextColors;

class ServiceAccountEditorView final : public QScrollArea {
    Q_OBJECT
public:
    ServiceAccountEditorView(AccountsState &accounts, std::shared_ptr<Confirmer> confirmer,
                             const ServiceAccount &account, QWidget *parent = nullptr);
    ~ServiceAccountEditorView() override;

    // The account as the hub now has it; the fields load again only when its id changes.
    void setAccount(const ServiceAccount &account);

    [[nodiscard]] QLineEdit *hostField() const { return m_host; }
    [[nodiscard]] QLineEdit *organizationField() const { return m_organization; }
    [[nodiscard]] QLineEdit *usernameField() const { return m_username; }
    [[nodiscard]] QLineEdit *displayNameField() const { return m_displayName; }
    [[nodiscard]] QLineEdit *tokenField() const { return m_token; }
    [[nodiscard]] CloneProtocolPicker *protocolPicker() const { return m_protocol; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] bool isOrganizationRowShown() const;
    [[nodiscard]] bool isTesting() const { return m_running != 0; }
    // Empty while no banner is shown.
    [[nodiscard]] QString bannerText() const;
    [[nodiscard]] bool bannerReportsSuccess() const { return m_bannerSucceeded; }

signals:
    // A save whose connection test succeeded.
    void saved();

protected:
    void changeEvent(QEvent *event) override;
    // Each time the tab comes on screen again the fields load anew, with no token and no banner.
    void showEvent(QShowEvent *event) override;

private:
    void buildFields(const ServiceAccount &account, QWidget *content);
    [[nodiscard]] QLayout *buildActions(QWidget *content);
    void loadFields();
    void updateOrganizationRow();
    void saveAndTest();
    // Ends the run that waits for its account's load once that load is over.
    void concludeTest();
    void showBanner(const QString &text, bool succeeded);
    void confirmDeletion();
    void applyThemeColors();

    AccountsState &m_accounts;
    std::shared_ptr<Confirmer> m_confirmer;
    ServiceAccount m_account;
    ThemedTextColors *m_colors = nullptr;
    std::unique_ptr<AccountFormGrid> m_grid;
    QLabel *m_provider = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_organization = nullptr;
    int m_organizationRow = -1;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_displayName = nullptr;
    CloneProtocolPicker *m_protocol = nullptr;
    QLineEdit *m_token = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    BusyIndicator *m_busy = nullptr;
    QLabel *m_banner = nullptr;
    bool m_bannerSucceeded = false;
    // The newest save and test; an older one that ends later changes nothing. Zero while none runs.
    quint64 m_generation = 0;
    quint64 m_running = 0;
    bool m_awaitingLoad = false;
    bool m_shownBefore = false;
};

} // namespace brindlemoor
