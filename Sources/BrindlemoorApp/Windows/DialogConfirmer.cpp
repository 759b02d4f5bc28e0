#include "Windows/DialogConfirmer.h"

#include "Theme/AlertDialogs.h"

namespace brindlemoor {

DialogConfirmer::DialogConfirmer(std::function<QWidget *()> window) : m_window(std::move(window)) {}

void DialogConfirmer::present(const Alert &alert, std::function<void(int button)> answered)
{
    QWidget *window = m_window ? m_window() : nullptr;
    // A hidden window cannot carry a window-modal box: the alert is asked of the whole application.
    presentAlertBox(alert, window && window->isVisible() ? window : nullptr, std::move(answered));
}

} // namespace brindlemoor
