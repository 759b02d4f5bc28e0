#pragma once
// The environment half of "SSH & Environment": whether git runs get the login shell's variables,
// those variables as the login shell sets them now (read only), and the custom variables added to
// every git run. Values of credential-like names are shown masked, and kept in the keyring; without
// one the editor says they last for this session only.

#include "System/SystemEnvironmentHelper.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QLabel;
class QTreeWidget;

namespace brindlemoor {

class AppState;

class EnvironmentVariablesEditor final : public QWidget {
    Q_OBJECT
public:
    EnvironmentVariablesEditor(AppState &state, QWidget *parent = nullptr);

    [[nodiscard]] bool isReadingShell() const { return m_reading; }
    [[nodiscard]] const QList<EnvironmentPair> &shellVariables() const { return m_shellVars; }

    // What a table shows for a variable's value.
    [[nodiscard]] static QString shownValue(const QString &key, const QString &value);

private:
    void readLoginShell();
    void showShellVariables();
    void showCustomVariables();
    void showKeyringNotice();
    void add();

    AppState &m_state;
    QList<EnvironmentPair> m_shellVars;
    bool m_reading = false;

    QTreeWidget *m_shellTable = nullptr;
    QLabel *m_customEmpty = nullptr;
    QTreeWidget *m_customTable = nullptr;
    // The row under the custom table that adds a variable.
    struct NewVariableRow {
        QLineEdit *key = nullptr;
        QLineEdit *value = nullptr;
        QPushButton *add = nullptr;
    };
    NewVariableRow m_newVariable;
    QLabel *m_keyringNotice = nullptr;
};

} // namespace brindlemoor
