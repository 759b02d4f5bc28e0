#pragma once
// What the view tests share for the windows a view opens by itself (alerts, dialogs, choosers) and
// an alert's buttons, for sheets opened over a window, and for typing into a field as a person does.

#include "State/StateTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QWidget>

namespace brindlemoor::test {

// The visible top-level window of that class; null while none is shown.
template <class Window>
[[nodiscard]] Window *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Waits for one to be shown; null when none is by the deadline.
template <class Window>
[[nodiscard]] Window *waitForShownWindow(int timeoutMs = 30000)
{
    Window *window = nullptr;
    (void)eventually([&] { return (window = shownWindow<Window>()) != nullptr; }, timeoutMs);
    return window;
}

// Opens the sheet window-modal over its parent, waits for it on screen and activates it; false when
// it never showed.
[[nodiscard]] inline bool openModal(QDialog &sheet)
{
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    const bool exposed = QTest::qWaitForWindowExposed(&sheet);
    sheet.activateWindow();
    return exposed;
}

// The alert's button of that title; null where it has none.
[[nodiscard]] inline QAbstractButton *buttonTitled(const QMessageBox &box, const QString &title)
{
    for (QAbstractButton *button : box.buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Replaces a field's text the way a person does: select all, then type (Backspace for no text).
inline void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

} // namespace brindlemoor::test
