#include "Commands/SheetPresenter.h"

#include <QDialog>

namespace brindlemoor {

SheetPresenter::SheetPresenter(QWidget *window) : QObject(window), m_window(window) {}

void SheetPresenter::present(QDialog *sheet)
{
    if (!m_window) {
        delete sheet;
        return;
    }
    endActiveSheet();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_activeSheet = sheet;
    sheet->open();
}

void SheetPresenter::endActiveSheet()
{
    const QPointer<QDialog> sheet = m_activeSheet;
    m_activeSheet = nullptr;
    // done() hides the sheet even from inside its own close event, where a close() would be refused
    // by a sheet whose reject() only asks to be ended.
    if (sheet)
        sheet->done(QDialog::Rejected);
}

} // namespace brindlemoor
