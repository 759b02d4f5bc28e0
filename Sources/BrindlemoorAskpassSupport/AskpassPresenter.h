#pragma once
// What the credential helper asks of the person at the screen: a yes/no confirmation, trust in an
// unknown host key, a value (user name, password, passphrase or a free answer), and a warning. The
// helper program shows dialogs; tests answer from a script.

#include "Credentials/AskpassPrompt.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

struct AskpassValueRequest {
    QString title;
    QString message;
    std::optional<QString> notice;
    bool secure = false;
    QStringList suggestions; // user names; the first is filled in
    std::optional<QString> saveOption; // the check box's title, ticked at first
    bool operator==(const AskpassValueRequest &) const = default;
};

struct AskpassAnswer {
    QString value; // possibly empty
    bool save = false; // the save box was offered and ticked
};

class AskpassPresenter {
public:
    virtual ~AskpassPresenter() = default;

    [[nodiscard]] virtual bool confirm(const QString &prompt) = 0;
    [[nodiscard]] virtual bool trustHostKey(const SSHHostKeyPrompt &prompt, const QString &rawPrompt) = 0;
    // None when cancelled.
    [[nodiscard]] virtual std::optional<AskpassAnswer> askValue(const AskpassValueRequest &request) = 0;
    virtual void showWarning(const QString &title, const QString &message) = 0;
};

// The texts of the host-key dialog, shared by every presenter.
struct HostKeyDialogText {
    QString title;
    QString body; // paragraphs joined by blank lines
    bool critical = false; // the fingerprint contradicts the provider's published keys
};
[[nodiscard]] HostKeyDialogText hostKeyDialogText(const SSHHostKeyPrompt &prompt);

} // namespace brindlemoor
