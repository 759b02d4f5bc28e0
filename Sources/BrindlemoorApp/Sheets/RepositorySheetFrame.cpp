/*
 * Supplies the building blocks from which a derived sheet assembles its rows, and adds the
 * rejected signal to the base sheet's ways of ending. A derived class adds its fields, browse
 * buttons and lines first and calls finishRows last, since the parts are appended to the column in
 * call order.
 */
#include "Sheets/RepositorySheetFrame.h"

#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemoor {

RepositorySheetFrame::RepositorySheetFrame(const QString &title, const QString &confirmTitle, int width,
                                           QWidget *parent)
    : SheetDialog(title, width, 14, parent), m_confirmTitle(confirmTitle)
{
    addHeadline(title);
    m_chooseFolder = [](QWidget *over) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(over);
        // The Qt dialog returns an empty string when it is cancelled, which becomes an absent
        // value here.
        return folder.isEmpty() ? std::nullopt : std::optional(folder);
    };
}

QLineEdit *RepositorySheetFrame::addField(const QString &accessibleName, const QString &placeholder,
                                          const QString &text, QBoxLayout *into)
{
    auto *field = new ElidingLineEdit(this);
    field->setText(text);
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(placeholder);
    if (into)
        into->addWidget(field, 1);
    else
        column()->addWidget(field);
    return field;
}

void RepositorySheetFrame::addBrowseButton(QLineEdit *field, QBoxLayout *row)
{
    auto *browse = new QPushButton(QStringLiteral("Browse…"), this);
    // The name is read once, so the field needs its accessible name before this call.
    browse->setAccessibleName(QStringLiteral("Browse for ") + field->accessibleName());
    // Otherwise the button could take over Return from the confirm button while it has the focus.
    browse->setAutoDefault(false);
    // m_chooseFolder is looked up at the click, so a chooser set after the rows were built is
    // still used. A cancelled choice leaves the field's text as it was.
    connect(browse, &QPushButton::clicked, this, [this, field] {
        if (const std::optional<QString> folder = m_chooseFolder(this))
            field->setText(*folder);
    });
    row->addWidget(browse);
}

ElidedLabel *RepositorySheetFrame::addTargetLine()
{
    ElidedLabel *line = addCaption(QString());
    // An ignored width hint keeps a long text from asking the layout for more room; the line
    // elides instead.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

QLabel *RepositorySheetFrame::addProblemLine()
{
    auto *problem = new QLabel(this);
    // Characters that look like markup are shown literally.
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->setFont(viewFont(11));
    problem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    problem->hide();
    colorText(problem, &ViewColors::red);
    column()->addWidget(problem);
    return problem;
}

QLabel *RepositorySheetFrame::addRowLabel(const QString &text, QBoxLayout *row)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(viewFont(11));
    colorText(label, &ViewColors::secondaryText);
    row->addWidget(label);
    return label;
}

void RepositorySheetFrame::finishRows(std::function<void()> confirmed)
{
    addButtonRow(m_confirmTitle, [this, confirmed = std::move(confirmed)] {
        if (confirmButton()->isEnabled())
            confirmed();
    });
}

void RepositorySheetFrame::reject()
{
    // The base cancels the running request and emits cancelRequested but does not call
    // QDialog::reject, so rejected has to be emitted here.
    SheetDialog::reject();
    emit rejected();
}

void RepositorySheetFrame::closeEvent(QCloseEvent *event)
{
    // Closing a sheet that is already hidden sends no rejected signal.
    if (isVisible())
        emit rejected();
    SheetDialog::closeEvent(event);
}

} // namespace brindlemoor
