#pragma once
// Keeps the text of chosen widgets in a colour of the theme: plain widgets through setWidgetTextTone,
// elided labels set again whenever the palette or style of the widget that owns them changes.

#include "Theme/ViewTheme.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace brindlemoor {

class ThemedTextColors final : public QObject {
    Q_OBJECT
public:
    explicit ThemedTextColors(QWidget *root);
    // A widget set again takes the new role.
    void set(QWidget *widget, QColor ViewColors::*role);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_root;
    QList<std::pair<QPointer<QWidget>, QColor ViewColors::*>> m_widgets;
};

} // namespace brindlemoor
