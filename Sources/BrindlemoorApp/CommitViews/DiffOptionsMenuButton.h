#pragma once
// The compact menu of the window's diff options: the context lines and the whitespace handling that
// every diff of the window uses. It only shows and sets those two values of the state; its label
// names them where they differ from the defaults.

#include "History/DiffOptions.h"

#include <QString>
#include <QToolButton>

namespace brindlemoor {

class AppState;

// "±8", "±25 -b", "Full -w", "-w"; empty for three lines with every whitespace change shown.
[[nodiscard]] QString diffOptionsSummary(DiffContextSize size, DiffWhitespaceMode mode);

class DiffOptionsMenuButton final : public QToolButton {
    Q_OBJECT
public:
    explicit DiffOptionsMenuButton(AppState &state, QWidget *parent = nullptr);

private:
    void render();
    void rebuildMenu();

    AppState &m_state;
};

} // namespace brindlemoor
