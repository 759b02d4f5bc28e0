#pragma once
// The bar over a workspace pane: a row 36 high on the chrome colour with 14 points of inset and 8
// between items, a faint divider below.

#include "Theme/AppearanceAwareFillView.h"

class QHBoxLayout;

namespace brindlemoor {

class WorkspaceHeaderBar final : public AppearanceAwareFillView {
    Q_OBJECT
public:
    explicit WorkspaceHeaderBar(QWidget *parent = nullptr);
    // Where the owner puts the bar's items.
    [[nodiscard]] QHBoxLayout *row() const { return m_row; }

    static constexpr int rowHeight = 36;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
};

} // namespace brindlemoor
