#pragma once
// The dialogs that show an alert: Return chooses the alert's default button, Escape and closing the
// dialog its cancel button, whatever the order of the buttons. Window-modal on the window given
// (answered when the user chooses), application-modal without one (answered when the call returns).

#include "Support/Confirmer.h"

#include <QString>

#include <functional>

class QWidget;

namespace brindlemoor {

void presentAlertBox(const Alert &alert, QWidget *window, std::function<void(int button)> answered);
// An alert with a one-line text field, which has the focus when it opens; a text it starts with is
// selected, so typing replaces it.
void presentAlertWithTextField(const Alert &alert, const QString &placeholder, QWidget *window,
                               std::function<void(int button, const QString &text)> answered,
                               const QString &initialText = {});

} // namespace brindlemoor
