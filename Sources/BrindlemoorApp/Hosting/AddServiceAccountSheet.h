#pragma once
// "Add … Account": the host, organisation or workspace, user name, access token and clone protocol
// of a new hosting account of one kind, saved with its token in the keyring and handed to the hub.
// While one save runs the sheet starts no other.

#include "Hosting/ServiceAccountForm.h"

#include "Credentials/ServiceAccount.h"

class QLabel;
class QLineEdit;

namespace brindlemoor {

class AccountsState;

class AddServiceAccountSheet final : public ServiceSheetFrame {
    Q_OBJECT
public:
    AddServiceAccountSheet(AccountsState &accounts, ServiceProviderKind provider, QWidget *parent = nullptr);

    [[nodiscard]] ServiceProviderKind provider() const { return m_provider; }
    [[nodiscard]] QLineEdit *hostField() const { return m_fields.host; }
    // None for kinds without an organisation.
    [[nodiscard]] QLineEdit *organizationField() const { return m_fields.organization; }
    [[nodiscard]] QLineEdit *usernameField() const { return m_fields.username; }
    [[nodiscard]] QLineEdit *tokenField() const { return m_fields.token; }
    [[nodiscard]] CloneProtocolPicker *protocolPicker() const { return m_fields.protocol; }
    [[nodiscard]] bool isSaving() const { return m_saving; }

signals:
    // The account has been saved; the sheet closes right after.
    void created(const ServiceAccount &account);

protected:
    void changeEvent(QEvent *event) override;

private:
    void add();
    void update();
    void applyThemeColors();

    AccountsState &m_accounts;
    ServiceProviderKind m_provider;
    QString m_defaultHost;
    // What the form asks for the new account; no organisation field for kinds without one.
    struct Fields {
        QLineEdit *host = nullptr;
        QLineEdit *organization = nullptr;
        QLineEdit *username = nullptr;
        QLineEdit *token = nullptr;
        CloneProtocolPicker *protocol = nullptr;
    };
    Fields m_fields;
    QLabel *m_icon = nullptr;
    bool m_saving = false;
};

} // namespace brindlemoor
