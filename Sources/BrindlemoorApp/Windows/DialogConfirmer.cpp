#include "Windows/DialogConfirmer.h"

#include "Theme/AlertDialogs.h"

namespace brindlemoor {

DialogConfirmer::DialogConfirmer(std::function<QWidget *()> window) : m_window(std::move(window)) {}

void DialogConfirmer::present(const Alert &alert, std::function<void(int button)> answered)
{
    presentAlertBox(alert, m_window ? m_window() : nullptr, std::move(answered));
}

} // namespace brindlemoor
