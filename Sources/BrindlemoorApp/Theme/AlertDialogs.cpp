/*
 * Builds an alert as a message box, or as a dialog with a text field, and reports the chosen
 * button as an index into the alert's titles. Both builders share the same steps: titles, clamped
 * default and cancel indexes, button roles and looks, then runDialog, which decides between
 * waiting and returning at once. The answer callback reads the dialog's state, so runDialog
 * destroys the dialog only after calling it.
 */
#include "Theme/AlertDialogs.h"

#include "Theme/MenuText.h"
#include "Theme/ViewTheme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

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

QStringList titlesOf(const Alert &alert)
{
    // An alert without titles still gets one button. Its index is 0, which is also where clamped
    // sends an index that doesn't fit.
    return alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
}

int clamped(int index, qsizetype count)
{
    // With two buttons, 1 stays 1, while -1 and 2 both become 0. The count is never 0 here,
    // because titlesOf gives at least one title, so the result can be used with at().
    return index >= 0 && index < count ? index : 0;
}

// The cancel button takes the rejecting role, so the button box lays it out where cancelling sits.
QDialogButtonBox::ButtonRole roleOf(int index, int cancel)
{
    return index == cancel ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole;
}

// The default button filled, the destructive one red; with a single button there is nothing to tell apart.
void drawRoles(const QList<QPushButton *> &buttons, const Alert &alert, int defaultIndex)
{
    for (int i = 0; i < buttons.size(); ++i) {
        // Tested first, so a destructive button that is also the default turns red and not filled.
        // The index is not clamped: one outside the list colours no button.
        if (i == alert.destructiveButton)
            setButtonLook(buttons.at(i), ButtonLook::destructive);
        else if (i == defaultIndex && buttons.size() > 1)
            setButtonLook(buttons.at(i), ButtonLook::prominent);
    }
}

void runDialog(QDialog *dialog, QWidget *window, const std::function<void()> &answer)
{
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        // open() returns at once, so the answer comes with the finished signal. The dialog is
        // still emitting that signal when the lambda runs, which is why it is deleted later and
        // not on the spot.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer] {
            answer();
            dialog->deleteLater();
        });
        dialog->open();
    } else {
        // exec() runs its own event loop until the dialog is done, so the answer is given before
        // this function returns and the dialog can then be deleted directly.
        dialog->exec();
        answer();
        delete dialog;
    }
}

} // namespace

void presentAlertBox(const Alert &alert, QWidget *window, std::function<void(int button)> answered)
{
    auto *box = new QMessageBox(iconOf(alert.style), QString(), alert.message, QMessageBox::NoButton, window);
    // A message that contains something like markup is shown as typed.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(alert.informativeText);
    const QStringList titles = titlesOf(alert);
    const int defaultIndex = clamped(alert.defaultButton, titles.size());
    const int cancelIndex = clamped(alert.cancelButton, titles.size());
    QList<QPushButton *> buttons;
    for (int i = 0; i < titles.size(); ++i)
        buttons.append(box->addButton(menuTitle(titles.at(i)), QMessageBox::ButtonRole(roleOf(i, cancelIndex))));
    box->setDefaultButton(buttons.at(defaultIndex));
    drawRoles(buttons, alert, defaultIndex);
    box->setEscapeButton(buttons.at(cancelIndex));
    // The index comes from looking up the clicked button, since the box's result code is no index
    // for buttons added by title. A button that is not in the list, or none, gives -1.
    runDialog(box, window, [box, buttons, cancelIndex, answered = std::move(answered)] {
        const auto index = static_cast<int>(buttons.indexOf(box->clickedButton()));
        // A box closed without a button (its window's close button) has been cancelled.
        answered(index >= 0 ? index : cancelIndex);
    });
}

void presentAlertWithTextField(const Alert &alert, const QString &placeholder, QWidget *window,
                               std::function<void(int button, const QString &text)> answered,
                               const QString &initialText)
{
    auto *dialog = new QDialog(window);
    dialog->setWindowTitle(alert.message);
    auto *layout = new QVBoxLayout(dialog);
    auto *message = new QLabel(alert.message, dialog);
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    auto *informative = new QLabel(alert.informativeText, dialog);
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    auto *field = new QLineEdit(dialog);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFixedSize(280, 24);
    field->setText(initialText);
    // Must follow setText, which clears the selection.
    field->selectAll();
    auto *box = new QDialogButtonBox(dialog);
    const QStringList titles = titlesOf(alert);
    const int defaultIndex = clamped(alert.defaultButton, titles.size());
    const int cancelIndex = clamped(alert.cancelButton, titles.size());
    QList<QPushButton *> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton *button = box->addButton(menuTitle(titles.at(i)), roleOf(i, cancelIndex));
        buttons.append(button);
        // Return in the field chooses the default button, never one that happens to be first.
        button->setAutoDefault(false);
        button->setDefault(i == defaultIndex);
        // Results are shifted by one to keep 0 for rejection: button 0 ends the dialog with 1,
        // button 1 with 2. The callback below takes the one off again.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(i + 1); });
    }
    drawRoles(buttons, alert, defaultIndex);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(field);
    layout->addWidget(box);
    field->setFocus();
    // Escape and closing reject the dialog with 0.
    runDialog(dialog, window, [dialog, field, cancelIndex, answered = std::move(answered)] {
        // With a cancel index of 1, a result of 1 answers button 0, and a result of 0 answers
        // button 1. The field's text is passed on in either case, so the receiver has to look at
        // the button before using it.
        const int result = dialog->result();
        answered(result > 0 ? result - 1 : cancelIndex, field->text());
    });
}

} // namespace brindlemoor
