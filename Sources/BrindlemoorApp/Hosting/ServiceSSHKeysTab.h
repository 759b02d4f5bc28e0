#pragma once
// The services hub's "Public Keys" tab: the SSH keys the account's provider lists for its user, as
// the last successful load left them, and the public key files of ~/.ssh, each with a button that
// copies the whole key. The key files are read again off the GUI thread whenever the tab is shown
// or what it shows changes.

#include "Credentials/ServiceAccount.h"
#include "Support/TaskHandle.h"

// The tab hands out its labels and copy buttons, so their headers come with it.
#include <QDir>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace brindlemoor {

class AppState;
class ElidedLabel;
class StateObserver;

class SSHKeyRowView final : public QWidget {
    Q_OBJECT
public:
    explicit SSHKeyRowView(const SSHPublicKeyItem &item, QWidget *parent = nullptr);

    [[nodiscard]] const SSHPublicKeyItem &item() const { return m_item; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QString previewText() const;
    [[nodiscard]] QString sourceText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    SSHPublicKeyItem m_item;
    QLabel *m_symbol = nullptr;
    // The key's text beside its symbol: its title and source over a preview of the key.
    struct KeyLines {
        ElidedLabel *title = nullptr;
        ElidedLabel *source = nullptr;
        ElidedLabel *preview = nullptr;
    };
    KeyLines m_lines;
    QPushButton *m_copy = nullptr;
};

class ServiceSSHKeysTab final : public QWidget {
    Q_OBJECT
public:
    // `homeDirectory` holds the .ssh folder that is listed.
    explicit ServiceSSHKeysTab(AppState &state, QString homeDirectory = QDir::homePath(), QWidget *parent = nullptr);
    ~ServiceSSHKeysTab() override;

    void setAccount(const std::optional<ServiceAccount> &account);

    [[nodiscard]] QLabel *providerHeading() const { return m_providerHeading; }
    [[nodiscard]] QLabel *providerNote() const { return m_providerNote; }
    [[nodiscard]] QLabel *localHeading() const { return m_localHeading; }
    [[nodiscard]] QLabel *localNote() const { return m_localNote; }
    [[nodiscard]] QList<SSHKeyRowView *> providerRows() const;
    [[nodiscard]] QList<SSHKeyRowView *> localRows() const;
    // Whether the key files have been read at least once since the tab was built.
    [[nodiscard]] bool hasReadLocalKeys() const { return m_localKeys.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Section {
        QWidget *rows = nullptr;
        QVBoxLayout *layout = nullptr;
        QList<SSHPublicKeyItem> shown;
        bool built = false;
    };
    void render();
    void readLocalKeys();
    void showKeys(Section &section, QLabel *note, const std::optional<QList<SSHPublicKeyItem>> &keys);

    AppState &m_state;
    QString m_homeDirectory;
    std::optional<ServiceAccount> m_account;
    std::optional<QList<SSHPublicKeyItem>> m_localKeys;
    TaskHandle m_localRead;

    QLabel *m_providerHeading = nullptr;
    QLabel *m_providerNote = nullptr;
    QLabel *m_localHeading = nullptr;
    QLabel *m_localNote = nullptr;
    Section m_provider;
    Section m_local;
};

} // namespace brindlemoor
