#pragma once
// The sheets of one main window: window-modal dialogs, at most one at a time, so presenting a sheet
// first ends the one that is showing.

#include <QDialog>
#include <QObject>
#include <QPointer>

namespace brindlemoor {

class SheetPresenter final : public QObject {
    Q_OBJECT
public:
    explicit SheetPresenter(QWidget *window);

    // Ends the showing sheet, then opens `sheet` on the window; the sheet is deleted when it closes.
    void present(QDialog *sheet);
    void endActiveSheet();
    [[nodiscard]] QDialog *activeSheet() const { return m_activeSheet; }

private:
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_activeSheet;
};

} // namespace brindlemoor
