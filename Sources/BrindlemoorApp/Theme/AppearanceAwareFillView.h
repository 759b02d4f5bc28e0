#pragma once
// A plain area filled with one of the theme's roles, resolved for the appearance at every paint, so
// a change between light, dark or high contrast repaints it in the new colour.

#include "Theme/AppTheme.h"

#include <QWidget>

#include <optional>

namespace brindlemoor {

class AppearanceAwareFillView : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceAwareFillView(QWidget *parent = nullptr);

    // None: nothing is drawn and what lies behind shows through.
    void setFillRole(std::optional<ThemeRole> role);
    [[nodiscard]] std::optional<ThemeRole> fillRole() const { return m_fillRole; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<ThemeRole> m_fillRole;
};

} // namespace brindlemoor
