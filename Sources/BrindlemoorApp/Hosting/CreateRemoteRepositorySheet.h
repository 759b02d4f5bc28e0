#pragma once
// "Create Repository on …": a new repository's name, description, visibility and, for Azure DevOps
// accounts, its project, created on the account's service and then handed on to be cloned. Closing
// the sheet stops its request; an answer that comes later opens nothing.

#include "Hosting/ServiceAccountForm.h"

#include "Credentials/ServiceAccount.h"
#include "Support/TaskHandle.h"

class QCheckBox;
class QLineEdit;

namespace brindlemoor {

class AccountsState;

class CreateRemoteRepoSheet final : public ServiceSheetFrame {
    Q_OBJECT
public:
    CreateRemoteRepoSheet(AccountsState &accounts, const ServiceAccount &account, QWidget *parent = nullptr);
    ~CreateRemoteRepoSheet() override;

    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLineEdit *descriptionField() const { return m_description; }
    // None for accounts whose service is not Azure DevOps.
    [[nodiscard]] QLineEdit *projectField() const { return m_project; }
    [[nodiscard]] QCheckBox *privateBox() const { return m_private; }
    [[nodiscard]] bool isCreating() const { return m_creating; }

signals:
    // After the sheet has closed.
    void created(const RemoteServiceRepository &repository);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void create();
    void update();

    AccountsState &m_accounts;
    ServiceAccount m_account;
    QLineEdit *m_project = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QCheckBox *m_private = nullptr;
    bool m_creating = false;
    TaskHandle m_request;
};

} // namespace brindlemoor
