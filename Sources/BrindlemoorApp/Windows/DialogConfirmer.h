#pragma once
// The program's alerts: a message box, window-modal on the window given (it has been answered when
// the user chooses), application-modal without one (answered when present returns).

#include "Support/Confirmer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace brindlemoor {

class DialogConfirmer final : public Confirmer {
public:
    // Asked at each alert for the window to attach it to; may answer nullptr.
    explicit DialogConfirmer(std::function<QWidget *()> window = {});

    void present(const Alert &alert, std::function<void(int button)> answered) override;

private:
    std::function<QWidget *()> m_window;
};

} // namespace brindlemoor
