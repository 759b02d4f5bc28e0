#include "Windows/DialogConfirmer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace brindlemoor {

namespace {

QMessageBox::Icon iconOf(Alert::Style style)
{
    switch (style) {
    case Alert::Style::informational:
        return QMessageBox::Information;
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

DialogConfirmer::DialogConfirmer(std::function<QWidget *()> window) : m_window(std::move(window)) {}

void DialogConfirmer::present(const Alert &alert, std::function<void(int button)> answered)
{
    QWidget *window = m_window ? m_window() : nullptr;
    if (window && !window->isVisible())
        window = nullptr;
    auto *box = new QMessageBox(iconOf(alert.style), QString(), alert.message, QMessageBox::NoButton, window);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(alert.informativeText);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton *> buttons;
    for (const QString &title : titles)
        buttons.append(box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box->setEscapeButton(buttons.size() > 1 ? buttons.at(1) : buttons.first());
    auto answer = [box, buttons, answered = std::move(answered)] {
        const int index = static_cast<int>(buttons.indexOf(box->clickedButton()));
        // Closing the box without a button is the cancelling answer.
        answered(index >= 0 ? index : (buttons.size() > 1 ? 1 : 0));
    };
    if (window) {
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, answer] {
            answer();
            box->deleteLater();
        });
        box->open();
    } else {
        box->exec();
        answer();
        delete box;
    }
}

} // namespace brindlemoor
