#pragma once
// The helper's own modal dialogs, in Qt Widgets: an alert with a title, a body, an optional
// accessory (the fingerprint, the entry field and save box) and its buttons. Each dialog is built
// by a function tests can call without showing it.

#include "AskpassPresenter.h"

#include <QDialog>
#include <QString>

#include <memory>

class QApplication;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace brindlemoor {

class AskpassAlert final : public QDialog {
    Q_OBJECT
public:
    enum class Style { informational, warning, critical };

    AskpassAlert(Style style, const QString &title, const QString &body, QWidget *accessory = nullptr);
    // The first button added is the one that accepts; `isDefault` makes Return press it, `isEscape`
    // makes Escape press it.
    QPushButton *addButton(const QString &text, bool accepts, bool isDefault, bool isEscape);

    [[nodiscard]] Style alertStyle() const { return m_style; }
    [[nodiscard]] QPushButton *escapeButton() const { return m_escape; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Style m_style;
    QPushButton *m_escape = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};

// The entry part of a value dialog.
struct AskpassValueFields {
    QLineEdit *line = nullptr; // masked or plain, when there are no suggestions
    QComboBox *combo = nullptr; // editable, when there are suggestions
    QCheckBox *save = nullptr;
};

class AskpassDialogs final {
public:
    AskpassDialogs() = delete;

    [[nodiscard]] static std::unique_ptr<AskpassAlert> confirmDialog(const QString &prompt);
    [[nodiscard]] static std::unique_ptr<AskpassAlert> hostKeyDialog(
        const SSHHostKeyPrompt &prompt, const QString &rawPrompt);
    [[nodiscard]] static std::unique_ptr<AskpassAlert> valueDialog(const AskpassValueRequest &request,
                                                                   AskpassValueFields &fields);
    [[nodiscard]] static std::unique_ptr<AskpassAlert> warningDialog(const QString &title, const QString &message);
    [[nodiscard]] static QWidget *fingerprintView(const std::optional<QString> &keyType,
                                                  const std::optional<QString> &fingerprint, const QString &rawPrompt);
};

// Shows the dialogs; the QApplication is made only once a dialog is needed, so answers from the
// keyring need no display.
class WidgetAskpassPresenter final : public AskpassPresenter {
public:
    WidgetAskpassPresenter(int &argc, char **argv);
    ~WidgetAskpassPresenter() override;

    [[nodiscard]] bool confirm(const QString &prompt) override;
    [[nodiscard]] bool trustHostKey(const SSHHostKeyPrompt &prompt, const QString &rawPrompt) override;
    [[nodiscard]] std::optional<AskpassAnswer> askValue(const AskpassValueRequest &request) override;
    void showWarning(const QString &title, const QString &message) override;

private:
    void ensureApplication();

    int &m_argc;
    char **m_argv;
    std::unique_ptr<QApplication> m_application;
};

// The body of both helper programs: this process's question, answered with dialogs.
[[nodiscard]] int askpassMain(AskpassMode mode, int &argc, char **argv);

} // namespace brindlemoor
