#pragma once
// Alerts that ask the user something, behind one interface: the program shows window-modal dialogs,
// tests answer from a script, and nothing in a test waits on a person.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace brindlemoor {

struct Alert {
    enum class Style { informational, warning, critical };

    Style style = Style::informational;
    QString message;
    QString informativeText;
    QStringList buttons; // in the order shown
    // Indices into `buttons`: Return chooses the default button, Escape and closing the alert the cancel
    // one. Every alert of several buttons names both, so the order of the titles decides nothing.
    int defaultButton = 0;
    int cancelButton = 0;
    // The button drawn as destructive (red), -1 for none; it answers keys like any other.
    int destructiveButton = -1;

    bool operator==(const Alert &) const = default;
};

// Whether Return goes ahead or gives up in a question; Escape and closing always give up.
enum class ReturnKey { proceeds, cancels };

// A warning that asks whether to go ahead with `proceed` or give up with `cancel`, its last button.
[[nodiscard]] inline Alert proceedOrCancel(QString proceed, ReturnKey returnKey,
                                           QString cancel = QStringLiteral("Cancel"))
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.buttons = {std::move(proceed), std::move(cancel)};
    alert.defaultButton = returnKey == ReturnKey::proceeds ? 0 : 1;
    alert.cancelButton = 1;
    return alert;
}

class Confirmer {
public:
    Confirmer() = default;
    Confirmer(const Confirmer &) = delete;
    Confirmer &operator=(const Confirmer &) = delete;
    virtual ~Confirmer() = default;

    // Calls `answered` with the index of the chosen button. An alert of no window (start-up
    // failures) is application-modal: it has been answered when this returns.
    virtual void present(const Alert &alert, std::function<void(int button)> answered) = 0;
};

} // namespace brindlemoor
