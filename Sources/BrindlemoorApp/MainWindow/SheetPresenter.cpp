#include "MainWindow/SheetPresenter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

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

QDialog *SheetPresenter::titledSheet(const QString &title, QWidget *parent)
{
    auto *sheet = new QDialog(parent ? parent->window() : nullptr);
    sheet->setWindowTitle(title);
    sheet->setAccessibleName(title);
    auto *layout = new QVBoxLayout(sheet);
    auto *label = new QLabel(title, sheet);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    layout->addWidget(buttons);
    sheet->resize(420, 200);
    return sheet;
}

} // namespace brindlemoor
